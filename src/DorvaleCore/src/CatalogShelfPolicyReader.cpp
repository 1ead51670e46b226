/*
 * Decides whether a product belongs on the sales shelf, using a policy read from a JSON file in
 * the support folder. Loading never reports an error: a missing, unreadable or malformed file
 * gives the default policy. A decision looks first for an entry for the product itself and only
 * then compares the runtime with the policy's keywords.
 */
#include "DorvaleCore/CatalogShelfPolicyReader.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Json.h"
#include "PlatformKit/JsonDecoder.h"
#include "PlatformKit/Text.h"
#include "VarnCoreKit/AppPaths.h"
#include "VarnCoreKit/JSONStores.h"

#include <nlohmann/json.hpp>

#include <exception>

using namespace DorvaleCore;

namespace {

CatalogShelfPolicy decode(const nlohmann::json& value)
{
    const PlatformKit::JsonDecoder decoder(value);
    decoder.requireObject();
    CatalogShelfPolicy policy;
    if (const auto keywords = decoder.optionalStringArray("defaultSellableRuntimeKeywords")) {
        // A given list replaces the default keywords instead of adding to them, so an empty array
        // leaves only the per-product entries to allow a sale. Without the key the defaults stay.
        policy.keywords.clear();
        for (const std::string& keyword : *keywords) {
            // Lowercased here because isSellable lowercases the runtime before comparing.
            policy.keywords.push_back(PlatformKit::asciiLowercased(keyword));
        }
    }
    if (const auto products = decoder.optionalObject("products")) {
        for (const auto& [key, member] : products->json().items()) {
            const PlatformKit::JsonDecoder entry = products->required(key);
            entry.requireObject();
            // Read so that a wrongly typed entry rejects the file as before.
            (void)entry.optionalString("runtime");
            (void)entry.optionalString("shelf");
            // An entry without "sellable" is not stored, so that product is still judged by its
            // runtime.
            if (const auto sellable = entry.optionalBool("sellable")) {
                policy.sellableByProductId[key] = *sellable;
            }
        }
    }
    return policy;
}

}  // namespace

CatalogShelfPolicy CatalogShelfPolicyReader::load()
{
    // Read as the stores beside it are: a regular file of the user's, bounded; a FIFO, a
    // device or another user's file there counts as no policy.
    try {
        const auto bytes = PlatformKit::readOwnRegularFileIfExists(CatalogShelfPolicyReader::policyURL(),
                                                                   VarnCoreKit::JSONStores::maximumFileBytes);
        // Decoding stays inside the try, so one wrongly typed member discards the whole file
        // rather than leaving a half-filled policy.
        return bytes ? decode(PlatformKit::parseJson(*bytes)) : CatalogShelfPolicy{};
    } catch (const std::exception&) {
        return {};
    }
}

std::string CatalogShelfPolicyReader::policyURL()
{
    return PlatformKit::appendingPathComponent(VarnCoreKit::AppPaths::support(), "catalog-shelf-policy.json");
}

bool CatalogShelfPolicyReader::isSellable(const std::optional<std::string>& runtime,
                                          std::optional<std::int64_t> productId)
{
    // Reads the file again on each call, so edits take effect at once. For many products, load
    // once and ask the returned policy.
    return load().isSellable(runtime, productId);
}

bool CatalogShelfPolicy::isSellable(const std::optional<std::string>& runtime,
                                    std::optional<std::int64_t> productId) const
{
    if (productId) {
        // Keys are compared as text: product 375 matches "375" but not "0375". A match settles the
        // question either way, even against the keywords.
        const auto found = sellableByProductId.find(std::to_string(*productId));
        if (found != sellableByProductId.end()) {
            return found->second;
        }
    }
    const std::string r = PlatformKit::asciiLowercased(runtime.value_or(""));
    // A missing or empty runtime and "na" are treated like "native", and all of them need the
    // exact keyword "native".
    if (r.empty() || r == "na" || r == "native") {
        for (const std::string& keyword : keywords) {
            if (keyword == "native") {
                return true;
            }
        }
        return false;
    }
    for (const std::string& keyword : keywords) {
        // Other runtimes match by substring, so the keyword "vscode" accepts "vscode-extension".
        // "native" is left out here, so it does not admit a runtime such as "react-native".
        if (keyword != "native" && r.find(keyword) != std::string::npos) {
            return true;
        }
    }
    return false;
}
