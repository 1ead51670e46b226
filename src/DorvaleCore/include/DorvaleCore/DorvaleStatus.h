#pragma once

#include "DorvaleCore/VarnAccountStatus.h"
#include "DorvaleCore/VarnLibraryStatus.h"

#include "PlatformKit/Json.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace DorvaleCore {

/// The hub's status snapshot.
struct DorvaleStatus {
    std::string phase{};
    std::string product{};  ///< the product's display name
    VarnAccountStatus account{};
    VarnLibraryStatus library{};
    std::vector<std::string> sections{"account", "apps", "store", "updates"};

    /// "<product> phase=<phase> <account line> <library line>".
    [[nodiscard]] std::string summaryLine() const;

    [[nodiscard]] PlatformKit::JsonValue toJson() const;
    /// All five keys required. Throws PlatformKit::JsonDecodeError.
    [[nodiscard]] static DorvaleStatus fromJson(const nlohmann::json& json);

    bool operator==(const DorvaleStatus&) const = default;
};

}  // namespace DorvaleCore
