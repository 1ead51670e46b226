#pragma once

#include "DorvaleCore/VarnLibraryApp.h"

#include "PlatformKit/Json.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace DorvaleCore {

/// The fleet list. The counts always follow from `apps`; equality compares the stored fields.
struct VarnLibraryStatus {
    std::vector<VarnLibraryApp> apps{};
    std::string catalogSource{};  ///< where the list came from
    std::optional<std::string> repoRoot{};

    [[nodiscard]] std::size_t installedCount() const;
    [[nodiscard]] std::size_t entitledCount() const;
    [[nodiscard]] std::size_t updateCount() const;
    [[nodiscard]] std::size_t versionUpdateCount() const;
    [[nodiscard]] std::size_t sourceStaleCount() const;
    [[nodiscard]] std::size_t installableCount() const;

    /// "apps installed=<i>/<n> installable=<k> versionUpdates=<v> sourceStale=<s>".
    [[nodiscard]] std::string summaryLine() const;

    /// The stored fields and the six counts as they are now.
    [[nodiscard]] PlatformKit::JsonValue toJson() const;
    /// Only `apps` is required; a missing `catalogSource` reads as "local-shell"; written
    /// counts are ignored. Throws PlatformKit::JsonDecodeError.
    [[nodiscard]] static VarnLibraryStatus fromJson(const nlohmann::json& json);

    bool operator==(const VarnLibraryStatus&) const = default;
};

}  // namespace DorvaleCore
