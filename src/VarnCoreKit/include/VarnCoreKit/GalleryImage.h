#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace VarnCoreKit {

/// One gallery entry of a product's detail.
struct GalleryImage {
    std::string path{};
    std::optional<std::string> caption{};

    /// Throws PlatformKit::JsonDecodeError.
    [[nodiscard]] static GalleryImage fromJson(const nlohmann::json& json);

    bool operator==(const GalleryImage&) const = default;
};

}  // namespace VarnCoreKit
