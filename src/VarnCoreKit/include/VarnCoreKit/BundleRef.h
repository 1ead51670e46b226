#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace VarnCoreKit {

/// The downloadable bundle of a catalogue item.
struct BundleRef {
    bool available = false;
    std::optional<std::string> sha256{};  ///< hex digest of the zip as the catalogue gives it
    std::optional<std::int64_t> size{};
    std::optional<std::string> download_url{};

    /// Throws PlatformKit::JsonDecodeError on a missing `available` or a wrong type.
    [[nodiscard]] static BundleRef fromJson(const nlohmann::json& json);

    bool operator==(const BundleRef&) const = default;
};

}  // namespace VarnCoreKit

/// Hashes the same fields as the record's equality.
template <>
struct std::hash<VarnCoreKit::BundleRef> {
    std::size_t operator()(const VarnCoreKit::BundleRef& value) const noexcept;
};
