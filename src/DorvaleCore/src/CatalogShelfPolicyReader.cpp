#include "DorvaleCore/CatalogShelfPolicyReader.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Json.h"
#include "PlatformKit/JsonDecoder.h"
#include "PlatformKit/Text.h"
#include "VarnCoreKit/AppPaths.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <map>
#include <vector>

using namespace DorvaleCore;

namespace {

struct FilePolicy {
    struct Override {
        std::optional<bool> sellable;
        std::optional<std::string> runtime;
        std::optional<std::string> shelf;
    };
    std::vector<std::string> keywords{"native"};
    std::map<std::string, Override> products;
};

FilePolicy decode(const nlohmann::json& value)
{
    const PlatformKit::JsonDecoder decoder(value);
    decoder.requireObject();
    FilePolicy policy;
    if (const auto keywords = decoder.optionalStringArray("defaultSellableRuntimeKeywords")) {
        policy.keywords = *keywords;
    }
    if (const auto products = decoder.optionalObject("products")) {
        for (const auto& [key, member] : products->json().items()) {
            const PlatformKit::JsonDecoder entry = products->required(key);
            entry.requireObject();
            policy.products[key] = FilePolicy::Override{entry.optionalBool("sellable"), entry.optionalString("runtime"),
                                                        entry.optionalString("shelf")};
        }
    }
    return policy;
}

FilePolicy load()
{
    const auto bytes = PlatformKit::readFile(CatalogShelfPolicyReader::policyURL());
    if (!bytes) {
        return {};
    }
    try {
        return decode(PlatformKit::parseJson(*bytes));
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

std::string CatalogShelfPolicyReader::policyURL()
{
    return PlatformKit::appendingPathComponent(VarnCoreKit::AppPaths::support(), "catalog-shelf-policy.json");
}

bool CatalogShelfPolicyReader::isSellable(const std::optional<std::string>& runtime,
                                          std::optional<std::int64_t> productId)
{
    const std::string r = PlatformKit::asciiLowercased(runtime.value_or(""));
    const FilePolicy policy = load();
    if (productId) {
        const auto found = policy.products.find(std::to_string(*productId));
        if (found != policy.products.end() && found->second.sellable) {
            return *found->second.sellable;
        }
    }
    if (r.empty() || r == "na" || r == "native") {
        for (const std::string& keyword : policy.keywords) {
            if (PlatformKit::asciiLowercased(keyword) == "native") {
                return true;
            }
        }
        return false;
    }
    for (const std::string& keyword : policy.keywords) {
        const std::string lowered = PlatformKit::asciiLowercased(keyword);
        if (lowered != "native" && r.find(lowered) != std::string::npos) {
            return true;
        }
    }
    return false;
}
