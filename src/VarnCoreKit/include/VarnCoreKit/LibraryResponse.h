#pragma once

#include "VarnCoreKit/LibraryItem.h"

#include <nlohmann/json.hpp>

#include <vector>

namespace VarnCoreKit {

/// The body of `api/library`.
struct LibraryResponse {
    std::vector<LibraryItem> items{};

    /// Throws PlatformKit::JsonDecodeError; one bad item fails the whole list.
    [[nodiscard]] static LibraryResponse fromJson(const nlohmann::json& json);

    bool operator==(const LibraryResponse&) const = default;
};

}  // namespace VarnCoreKit
