#pragma once

#include "PlatformKit/Json.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

namespace VarnCoreKit {

/// One platform's install guide of a store product (wire keys as the store writes them).
struct InstallAsset {
    std::string platform{};
    std::string label{};
    std::string path{};  ///< the guide's content-asset path
    std::optional<std::string> download_url{};

    /// platform + ":" + path, nothing trimmed.
    [[nodiscard]] std::string id() const { return platform + ":" + path; }

    /// Throws PlatformKit::JsonDecodeError when a required key is missing or a type is wrong.
    [[nodiscard]] static InstallAsset fromJson(const nlohmann::json& json);
    /// The same four keys; `download_url` left out when absent.
    [[nodiscard]] PlatformKit::JsonValue toJson() const;

    bool operator==(const InstallAsset&) const = default;
};

}  // namespace VarnCoreKit

/// Hashes the same fields as the record's equality.
template <>
struct std::hash<VarnCoreKit::InstallAsset> {
    std::size_t operator()(const VarnCoreKit::InstallAsset& value) const noexcept;
};
