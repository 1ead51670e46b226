#pragma once

#include "VarnCoreKit/GalleryImage.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace VarnCoreKit {

/// The body of api/products/<id>/detail. Every key may be missing.
struct ProductDetailResponse {
    std::optional<std::string> detail_html{};
    std::optional<std::string> ai_prompt_path{};
    std::optional<std::string> usage_path{};
    std::optional<std::string> architecture_path{};
    std::optional<std::string> hero_path{};
    std::vector<GalleryImage> gallery{};  ///< missing or null gives an empty list

    /// Throws PlatformKit::JsonDecodeError; one bad gallery entry fails the whole detail.
    [[nodiscard]] static ProductDetailResponse fromJson(const nlohmann::json& json);
};

}  // namespace VarnCoreKit
