#pragma once

#include "VarnCoreKit/InstallAsset.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace VarnCoreKit {

/// The product inside a catalogue item. Only `id` and `name` are required on the wire.
struct LibraryProduct {
    std::int64_t id = 0;
    std::string name{};
    std::optional<std::string> description{};
    std::optional<std::string> runtime{};
    std::vector<std::string> platforms{};  ///< missing or null on the wire gives an empty list
    std::optional<std::string> type_label{};
    std::vector<InstallAsset> install_assets{};  ///< missing or null gives an empty list

    /// The first asset whose lower-cased platform contains "mac", else the first asset;
    /// absent when there are none.
    [[nodiscard]] std::optional<InstallAsset> preferredInstallAsset() const;

    /// Throws PlatformKit::JsonDecodeError.
    [[nodiscard]] static LibraryProduct fromJson(const nlohmann::json& json);

    bool operator==(const LibraryProduct&) const = default;
};

}  // namespace VarnCoreKit

/// Hashes the same fields as the record's equality.
template <>
struct std::hash<VarnCoreKit::LibraryProduct> {
    std::size_t operator()(const VarnCoreKit::LibraryProduct& value) const noexcept;
};
