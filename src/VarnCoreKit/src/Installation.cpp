/*
 * Gives one install record its identity, its folder on disk and its JSON form, and rebuilds it
 * from that JSON. Decoding does not check the slug: a record read back can still carry an unsafe
 * one, which is refused only when a path is built from it.
 */
#include "VarnCoreKit/Installation.h"

#include "VarnCoreKit/DownloadError.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/JsonDecoder.h"

using namespace VarnCoreKit;

std::string Installation::id() const
{
    return folderId + ":" + std::to_string(productId);
}

// Accepts a name only if it stays one path component: "tool" and "a..b" pass, while "", ".", ".."
// and "a/b" fail. An embedded NUL is refused because C file calls would cut the path short there.
bool Installation::isSafeSlug(std::string_view slug)
{
    return !slug.empty() && slug != "." && slug != ".." && slug.find('/') == std::string_view::npos
        && slug.find('\0') == std::string_view::npos;
}

std::string Installation::installDirectory(const Folder& folder) const
{
    if (!isSafeSlug(slug)) {
        throw DownloadError("unsafe install folder name: \"" + slug + "\"", DownloadError::Kind::unsafeFolderName);
    }
    // Joined, not standardized again: the slug is one plain component, and resolving the
    // joined path through links could lead out of the folder.
    return PlatformKit::appendingPathComponent(PlatformKit::standardizedPath(folder.path), slug);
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
    // An unset digest leaves the key out instead of writing null, matching the optional read in
    // fromJson.
    if (bundleSha256) {
        json["bundleSha256"] = *bundleSha256;
    }
    json["installedAt"] = PlatformKit::formatISO8601(installedAt);
    json["sizeBytes"] = sizeBytes;
    return json;
}
