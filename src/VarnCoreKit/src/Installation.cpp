#include "VarnCoreKit/Installation.h"

#include "VarnCoreKit/DownloadError.h"

#include "LocalizedOrder.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/JsonDecoder.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <system_error>

using namespace VarnCoreKit;

std::string Installation::id() const
{
    return folderId + ":" + std::to_string(productId);
}

bool Installation::isSafeSlug(std::string_view slug)
{
    return !slug.empty() && slug != "." && slug != ".." && slug.find('/') == std::string_view::npos
        && slug.find('\0') == std::string_view::npos;
}

std::string Installation::installDirectory(const Folder& folder) const
{
    if (!isSafeSlug(slug)) {
        throw DownloadError("unsafe install folder name: \"" + slug + "\"");
    }
    return PlatformKit::standardizedPath(PlatformKit::appendingPathComponent(folder.path, slug));
}

std::string Installation::launchURL(const Folder& folder) const
{
    const std::string directory = installDirectory(folder);

    std::vector<std::string> bundles;
    std::error_code error;
    std::filesystem::directory_iterator entries(directory, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        if (name.starts_with('.')) {
            continue;
        }
        const std::size_t dot = name.rfind('.');
        if (dot != std::string::npos && name.compare(dot + 1, std::string::npos, "app") == 0) {
            bundles.push_back(name);
        }
    }
    if (error) {
        std::cerr << "warning: install directory listing failed: " << error.message() << '\n';
        bundles.clear();
    }
    if (bundles.empty()) {
        return directory;
    }
    const LocalizedOrder order;
    std::stable_sort(bundles.begin(), bundles.end(),
                     [&](const std::string& a, const std::string& b) { return order.compare(a, b) < 0; });
    return PlatformKit::standardizedPath(PlatformKit::appendingPathComponent(directory, bundles.front()));
}

Installation Installation::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    decoder.requireObject();
    return Installation{
        .folderId = decoder.requiredUuid("folderId"),
        .productId = decoder.requiredInt("productId"),
        .slug = decoder.requiredString("slug"),
        .name = decoder.requiredString("name"),
        .bundleSha256 = decoder.optionalString("bundleSha256"),
        .installedAt = decoder.requiredDate("installedAt"),
        .sizeBytes = decoder.requiredInt("sizeBytes"),
    };
}

PlatformKit::JsonValue Installation::toJson() const
{
    PlatformKit::JsonValue json = PlatformKit::JsonValue::object();
    json["folderId"] = folderId;
    json["productId"] = productId;
    json["slug"] = slug;
    json["name"] = name;
    if (bundleSha256) {
        json["bundleSha256"] = *bundleSha256;
    }
    json["installedAt"] = PlatformKit::formatISO8601(installedAt);
    json["sizeBytes"] = sizeBytes;
    return json;
}
