#pragma once

#include "PlatformKit/Json.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace FleetDeskKit {

/// An application to tally: its identifier and display name.
struct FleetDeskNamedApp {
    std::string bundleId;
    std::string name;

    [[nodiscard]] PlatformKit::JsonValue toJson() const;
    /// Both keys required; throws PlatformKit::JsonDecodeError.
    [[nodiscard]] static FleetDeskNamedApp fromJson(const nlohmann::json& json);
    bool operator==(const FleetDeskNamedApp&) const = default;
};

/// What a running application shows now.
enum class FleetDeskDockPresence { onDock, hidden, unknown };

/// "onDock", "hidden" or "unknown".
[[nodiscard]] std::string_view rawValue(FleetDeskDockPresence presence);
[[nodiscard]] std::optional<FleetDeskDockPresence> dockPresenceFromRaw(std::string_view raw);

/// One application of a tally.
struct FleetDeskLiveRow {
    std::string bundleId;
    std::string name;
    bool intendedHide = false;  ///< the policy wants it hidden
    bool liveHidden = false;    ///< it is hidden now
    bool onDock = true;         ///< it is shown now

    /// `onDock` defaults to the negation of `liveHidden`.
    static FleetDeskLiveRow make(std::string bundleId, std::string name, bool intendedHide, bool liveHidden,
                                 std::optional<bool> onDock = std::nullopt);
    /// Meant to be hidden but still shown.
    [[nodiscard]] bool pending() const { return intendedHide && onDock; }
    [[nodiscard]] PlatformKit::JsonValue toJson() const;
    [[nodiscard]] static FleetDeskLiveRow fromJson(const nlohmann::json& json);
    bool operator==(const FleetDeskLiveRow&) const = default;
};

/// The policy against what the applications do.
struct FleetDeskLiveReport {
    bool hideEnabled = false;
    long long hideTargets = 0;  ///< rows meant to be hidden
    long long applied = 0;      ///< of those, hidden now
    long long pending = 0;      ///< of those, still shown
    std::vector<FleetDeskLiveRow> rows;

    using Probe = std::function<bool(const std::string&)>;
    /// One row per application in order; both probes are asked for every application
    /// (`onDock` defaults to the negation of `liveHidden`).
    [[nodiscard]] static FleetDeskLiveReport tally(const std::vector<FleetDeskNamedApp>& apps, bool hideEnabled,
                                                   const std::vector<std::string>& dockBundleIds, const Probe& liveHidden,
                                                   const std::optional<Probe>& onDock = std::nullopt);

    [[nodiscard]] PlatformKit::JsonValue toJson() const;
    [[nodiscard]] static FleetDeskLiveReport fromJson(const nlohmann::json& json);
    bool operator==(const FleetDeskLiveReport&) const = default;
};

}  // namespace FleetDeskKit
