/*
 * Sums up a pre-ship run as one line of text and carries the whole report to and from JSON,
 * leaving each gate and finding to its own type's conversion. The verdicts ok and canShip are
 * stored values: nothing here works them out from the gates.
 */
#include "DorvaleCore/PreShipValidationReport.h"

#include "PlatformKit/JsonDecoder.h"

#include <algorithm>

using namespace DorvaleCore;

// Three gates, one passing, one failing that blocks and one failing that does not, give "gates 1/3
// pass", then blocking=1. canShip is printed as stored, whatever the counts say.
std::string PreShipValidationReport::summaryLine() const
{
    const auto passing = std::count_if(gates.begin(), gates.end(), [](const PreShipGate& gate) { return gate.ok(); });
    const auto blockingNow = std::count_if(gates.begin(), gates.end(),
                                           [](const PreShipGate& gate) { return gate.blocking && !gate.ok(); });
    return "gates " + std::to_string(passing) + "/" + std::to_string(gates.size()) + " pass \u00b7 blocking="
           + std::to_string(blockingNow) + " \u00b7 canShip=" + (canShip ? "true" : "false");
}

PlatformKit::JsonValue PreShipValidationReport::toJson() const
{
    PlatformKit::JsonValue json = PlatformKit::JsonValue::object();
    json["ok"] = ok;
    json["canShip"] = canShip;
    json["generatedAt"] = generatedAt;
    // Without a root the key is left out rather than written as null, and fromJson reads it as
    // optional to match.
    if (monorepoRoot) {
        json["monorepoRoot"] = *monorepoRoot;
    }
    json["dependencyFindings"] = PlatformKit::encodeJsonArray(dependencyFindings);
    json["gates"] = PlatformKit::encodeJsonArray(gates);
    json["missingRequiredTools"] = missingRequiredTools;
    return json;
}

PreShipValidationReport PreShipValidationReport::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    decoder.requireObject();
    return PreShipValidationReport{
        .ok = decoder.requiredBool("ok"),
        .canShip = decoder.requiredBool("canShip"),
        .generatedAt = decoder.requiredString("generatedAt"),
        .monorepoRoot = decoder.optionalString("monorepoRoot"),
        .dependencyFindings = decoder.required("dependencyFindings").map(&PreShipDepFinding::fromJson),
        .gates = decoder.required("gates").map(&PreShipGate::fromJson),
        .missingRequiredTools = decoder.requiredStringArray("missingRequiredTools"),
    };
}
