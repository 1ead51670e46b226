/*
 * Decodes a product from JSON, hashes it, and picks which of its install assets to offer. The
 * choice depends on the order in which the store lists the assets, which decoding has to keep.
 */
#include "VarnCoreKit/LibraryProduct.h"

#include "PlatformKit/HashCombine.h"
#include "PlatformKit/JsonDecoder.h"
#include "PlatformKit/Text.h"

using namespace VarnCoreKit;

std::optional<InstallAsset> LibraryProduct::preferredInstallAsset() const
{
    if (install_assets.empty()) {
        return std::nullopt;
    }
    for (const InstallAsset& asset : install_assets) {
        // Matches any letter case and any longer name: "macOS" becomes "macos", which contains
        // "mac". The first match wins.
        if (PlatformKit::asciiLowercased(asset.platform).find("mac") != std::string::npos) {
            return asset;
        }
    }
    // With no such asset, the first one listed is used, whatever its platform.
    return install_assets.front();
}

LibraryProduct LibraryProduct::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    decoder.requireObject();
    // A missing "platforms" becomes an empty list, so readers need not tell the two apart.
    const auto platforms = decoder.optionalStringArray("platforms");
    return LibraryProduct{
        .id = decoder.requiredInt("id"),
        .name = decoder.requiredString("name"),
        .description = decoder.optionalString("description"),
        .runtime = decoder.optionalString("runtime"),
        .platforms = platforms.value_or(std::vector<std::string>{}),
        .type_label = decoder.optionalString("type_label"),
        .install_assets = decoder.array("install_assets", InstallAsset::fromJson),
    };
}

std::size_t std::hash<LibraryProduct>::operator()(const LibraryProduct& value) const noexcept
{
    return PlatformKit::HashCombine::combined(value.id, value.name, value.description, value.runtime, value.platforms,
                                 value.type_label, value.install_assets);
}
