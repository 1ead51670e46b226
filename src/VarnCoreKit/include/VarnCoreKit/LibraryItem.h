#pragma once

#include "VarnCoreKit/BundleRef.h"
#include "VarnCoreKit/LibraryProduct.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace VarnCoreKit {

/// One product that the account holds, as the store's `api/library` lists it.
struct LibraryItem {
    LibraryProduct product{};
    std::optional<BundleRef> bundle{};
    std::optional<std::string> thumbnail_html{};
    std::optional<std::string> hero_path{};
    std::optional<std::string> hero_alt{};
    std::optional<std::string> access_source{};

    [[nodiscard]] std::int64_t id() const { return product.id; }

    /// Throws PlatformKit::JsonDecodeError.
    [[nodiscard]] static LibraryItem fromJson(const nlohmann::json& json);

    bool operator==(const LibraryItem&) const = default;
};

}  // namespace VarnCoreKit

/// Hashes the same fields as the record's equality.
template <>
struct std::hash<VarnCoreKit::LibraryItem> {
    std::size_t operator()(const VarnCoreKit::LibraryItem& value) const noexcept;
};
