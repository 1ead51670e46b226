/*
 * Compares which applications should be hidden with which are hidden now, and converts the
 * resulting report and its parts to JSON and back. The tally takes the intention from the policy
 * and the live state from the caller's probes, joins them into one row per application, and counts
 * from those rows.
 */
#include "FleetDeskKit/FleetDeskLive.h"

#include "FleetDeskKit/FleetDeskPolicy.h"

#include "PlatformKit/JsonDecoder.h"

using namespace FleetDeskKit;

PlatformKit::JsonValue FleetDeskNamedApp::toJson() const
{
    PlatformKit::JsonValue json = PlatformKit::JsonValue::object();
    json["bundleId"] = bundleId;
    json["name"] = name;
    return json;
}

FleetDeskNamedApp FleetDeskNamedApp::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    // Both values are texts, so swapping them would still compile; the identifier must come first.
    return {decoder.requiredString("bundleId"), decoder.requiredString("name")};
}

std::string_view FleetDeskKit::rawValue(FleetDeskDockPresence presence)
{
    switch (presence) {
    case FleetDeskDockPresence::onDock:
        return "onDock";
    case FleetDeskDockPresence::hidden:
        return "hidden";
    case FleetDeskDockPresence::unknown:
        return "unknown";
    }
    return "unknown";
}

std::optional<FleetDeskDockPresence> FleetDeskKit::dockPresenceFromRaw(std::string_view raw)
{
    // Goes through rawValue, so the spelling of each state is kept in one place; a new state must
    // be added to this list as well.
    for (const auto presence : {FleetDeskDockPresence::onDock, FleetDeskDockPresence::hidden, FleetDeskDockPresence::unknown}) {
        if (rawValue(presence) == raw) {
            return presence;
        }
    }
    return std::nullopt;
}

FleetDeskLiveRow FleetDeskLiveRow::make(std::string bundleId, std::string name, bool intendedHide, bool liveHidden,
                                        std::optional<bool> onDock)
{
    // Without a separate answer for onDock it is the opposite of liveHidden: hidden true gives
    // onDock false. A given answer is kept even if it disagrees.
    return {std::move(bundleId), std::move(name), intendedHide, liveHidden, onDock.value_or(!liveHidden)};
}

PlatformKit::JsonValue FleetDeskLiveRow::toJson() const
{
    PlatformKit::JsonValue json = PlatformKit::JsonValue::object();
    json["bundleId"] = bundleId;
    json["name"] = name;
    json["intendedHide"] = intendedHide;
    json["liveHidden"] = liveHidden;
    json["onDock"] = onDock;
    return json;
}

FleetDeskLiveRow FleetDeskLiveRow::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    return {decoder.requiredString("bundleId"), decoder.requiredString("name"), decoder.requiredBool("intendedHide"),
            decoder.requiredBool("liveHidden"), decoder.requiredBool("onDock")};
}

FleetDeskLiveReport FleetDeskLiveReport::tally(const std::vector<FleetDeskNamedApp>& apps, bool hideEnabled,
                                               const std::vector<std::string>& dockBundleIds, const Probe& liveHidden,
                                               const std::optional<Probe>& onDock)
{
    FleetDeskLiveReport report;
    report.hideEnabled = hideEnabled;
    for (const FleetDeskNamedApp& app : apps) {
        // The same allow list and switch serve the whole run, so one report never mixes two
        // versions of the record.
        const bool intended = FleetDeskPolicy::shouldHideDockIcon(app.bundleId, hideEnabled, dockBundleIds);
        const bool hidden = liveHidden(app.bundleId);
        // An absent probe gives no value, which lets make derive onDock from the hidden answer.
        const std::optional<bool> shown = onDock ? std::optional<bool>((*onDock)(app.bundleId)) : std::nullopt;
        FleetDeskLiveRow row = FleetDeskLiveRow::make(app.bundleId, app.name, intended, hidden, shown);
        // Applications that are not meant to be hidden still get a row but enter none of the
        // counts.
        if (row.intendedHide) {
            ++report.hideTargets;
            report.applied += row.liveHidden ? 1 : 0;
            // Applied and pending are counted separately and need not add up to hideTargets. With
            // three targets, one hidden, one on the dock and one for which both probes say false,
            // the result is 3 targets, 1 applied, 1 pending. Without an onDock probe the two
            // always add up.
            report.pending += row.onDock ? 1 : 0;
        }
        report.rows.push_back(std::move(row));
    }
    return report;
}

PlatformKit::JsonValue FleetDeskLiveReport::toJson() const
{
    PlatformKit::JsonValue json = PlatformKit::JsonValue::object();
    json["hideEnabled"] = hideEnabled;
    json["hideTargets"] = hideTargets;
    json["applied"] = applied;
    json["pending"] = pending;
    json["rows"] = PlatformKit::encodeJsonArray(rows);
    return json;
}

FleetDeskLiveReport FleetDeskLiveReport::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    // The counts are taken as written and not recounted from the rows.
    FleetDeskLiveReport report;
    report.hideEnabled = decoder.requiredBool("hideEnabled");
    report.hideTargets = decoder.requiredInt("hideTargets");
    report.applied = decoder.requiredInt("applied");
    report.pending = decoder.requiredInt("pending");
    report.rows = decoder.requiredValue<std::vector<FleetDeskLiveRow>>("rows");
    return report;
}
