#pragma once

#include <optional>
#include <string>

namespace DorvaleCore {

/// One gallery image of a product's detail. Its identity is `path`.
struct ProductGalleryItem {
    std::string path{};  ///< the image's content-asset path
    std::optional<std::string> caption{};
    std::optional<std::string> imageData{};  ///< absent when the image could not be fetched

    bool operator==(const ProductGalleryItem&) const = default;
};

}  // namespace DorvaleCore
