#pragma once

#include "VarnCoreKit/Installation.h"

#include <cstdint>
#include <string>
#include <vector>

namespace VarnCoreKit {

/// The installations of one product, newest first.
struct InstalledAppGroup {
    std::int64_t productId = 0;
    std::string name{};  ///< the newest installation's name
    std::vector<Installation> installations{};

    [[nodiscard]] std::int64_t id() const { return productId; }
    [[nodiscard]] std::size_t copyCount() const { return installations.size(); }
    [[nodiscard]] std::int64_t totalSizeBytes() const;

    /// Groups by product; each group newest first (equal moments by folder id), groups by
    /// name in the file browser's order, equal names by product id.
    [[nodiscard]] static std::vector<InstalledAppGroup> make(const std::vector<Installation>& installations);

    bool operator==(const InstalledAppGroup&) const = default;
};

}  // namespace VarnCoreKit
