#pragma once

#include "VarnCoreKit/Folder.h"

#include "PlatformKit/Dates.h"
#include "PlatformKit/Json.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace VarnCoreKit {

/// One installed product, a record of `installations.json`.
struct Installation {
    std::string folderId{};  ///< the registered folder's id (UUID, canonical upper-case text)
    std::int64_t productId = 0;
    std::string slug{};  ///< the install directory's name inside the folder
    std::string name{};
    std::optional<std::string> bundleSha256{};
    PlatformKit::TimePoint installedAt{};
    std::int64_t sizeBytes = 0;

    /// Folder id, ":", product id in decimal.
    [[nodiscard]] std::string id() const;

    /// The folder's standardized path joined with the slug (the join itself is not
    /// standardized again, so no link on it is resolved). The slug comes from the store,
    /// so it must be one plain path component; anything else throws DownloadError before
    /// any file is touched.
    [[nodiscard]] std::string installDirectory(const Folder& folder) const;

    /// True when the name is a single path component that stays inside its folder:
    /// not empty, not "." or "..", without "/" or NUL.
    [[nodiscard]] static bool isSafeSlug(std::string_view slug);

    /// Throws PlatformKit::JsonDecodeError.
    [[nodiscard]] static Installation fromJson(const nlohmann::json& json);
    /// `bundleSha256` left out when absent.
    [[nodiscard]] PlatformKit::JsonValue toJson() const;

    bool operator==(const Installation&) const = default;
};

}  // namespace VarnCoreKit
