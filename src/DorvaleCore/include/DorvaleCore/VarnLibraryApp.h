#pragma once

#include "PlatformKit/Json.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace DorvaleCore {

/// One application of the developer's fleet. Its identity is `id`.
struct VarnLibraryApp {
    std::string id{};
    std::string displayName{};
    std::vector<std::string> bundleNames{};  ///< candidate bundle names, searched in order
    std::optional<std::string> sourceDirectory{};
    std::optional<std::string> version{};           ///< of the source
    std::optional<std::string> installedVersion{};  ///< of the installed bundle
    bool installed = false;
    std::optional<std::string> installPath{};
    bool installable = false;
    bool entitled = false;  ///< set like `installable` by every producer
    bool versionUpdate = false;
    bool sourceStale = false;
    bool updateAvailable = false;
    std::string summary{};
    std::optional<std::string> bundleIdentifier{};
    std::optional<std::int64_t> productId{};

    /// The record with `updateAvailable` set to the given value, or, when none is given,
    /// to `versionUpdate || sourceStale`.
    [[nodiscard]] static VarnLibraryApp make(VarnLibraryApp fields, std::optional<bool> updateAvailable = std::nullopt);

    [[nodiscard]] bool canInstall() const { return installable && entitled && !installed; }
    [[nodiscard]] bool canUpdate() const { return installable && entitled && installed; }
    [[nodiscard]] bool canUninstall() const { return installed && installPath.has_value(); }
    [[nodiscard]] bool canOpen() const { return canUninstall(); }

    /// The version to show: the source's when not installed, the installed one when up to
    /// date, "installed → source" or the localized single-version text when an update is
    /// pending. Versions are trimmed; blank counts as absent.
    [[nodiscard]] std::optional<std::string> versionLabel() const;

    [[nodiscard]] PlatformKit::JsonValue toJson() const;
    /// Throws PlatformKit::JsonDecodeError; `updateAvailable` is required and read as stored.
    [[nodiscard]] static VarnLibraryApp fromJson(const nlohmann::json& json);

    bool operator==(const VarnLibraryApp&) const = default;
};

}  // namespace DorvaleCore
