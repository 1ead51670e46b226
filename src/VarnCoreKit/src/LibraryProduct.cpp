#include "VarnCoreKit/LibraryProduct.h"

#include "WireDecoding.h"

#include "PlatformKit/HashCombine.h"
#include "PlatformKit/Text.h"

using namespace VarnCoreKit;
using namespace PlatformKit::JsonField;

std::optional<InstallAsset> LibraryProduct::preferredInstallAsset() const
{
    if (install_assets.empty()) {
        return std::nullopt;
    }
    for (const InstallAsset& asset : install_assets) {
        if (PlatformKit::asciiLowercased(asset.platform).find("mac") != std::string::npos) {
            return asset;
        }
    }
    return install_assets.front();
}

LibraryProduct LibraryProduct::fromJson(const nlohmann::json& json)
{
    WireDecoding::requireObject(json, "a product");
    const auto platforms = optionalStringArray(json, "platforms");
    return LibraryProduct{
        .id = requiredInt(json, "id"),
        .name = requiredString(json, "name"),
        .description = optionalString(json, "description"),
        .runtime = optionalString(json, "runtime"),
        .platforms = platforms.value_or(std::vector<std::string>{}),
        .type_label = optionalString(json, "type_label"),
        .install_assets = WireDecoding::recordArray<InstallAsset>(json, "install_assets", InstallAsset::fromJson),
    };
}

std::size_t std::hash<LibraryProduct>::operator()(const LibraryProduct& value) const noexcept
{
    return PlatformKit::HashCombine::combined(value.id, value.name, value.description, value.runtime, value.platforms,
                                 value.type_label, value.install_assets);
}
