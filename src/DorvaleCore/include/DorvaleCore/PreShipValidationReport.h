#pragma once

#include "DorvaleCore/PreShipDepFinding.h"
#include "DorvaleCore/PreShipGate.h"

#include "PlatformKit/Json.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace DorvaleCore {

/// The outcome of one pre-ship validation run.
struct PreShipValidationReport {
    bool ok = false;  ///< equal to `canShip` in every report a run makes
    bool canShip = false;
    std::string generatedAt{};  ///< ISO 8601 in UTC
    std::optional<std::string> monorepoRoot{};
    std::vector<PreShipDepFinding> dependencyFindings{};
    std::vector<PreShipGate> gates{};
    std::vector<std::string> missingRequiredTools{};

    /// "gates <ok>/<all> pass · blocking=<blocking and not ok> · canShip=<stored value>".
    [[nodiscard]] std::string summaryLine() const;

    /// The fields in order; an absent root is left out.
    [[nodiscard]] PlatformKit::JsonValue toJson() const;
    /// Every key required except "monorepoRoot" (missing or null). Throws
    /// PlatformKit::JsonDecodeError.
    [[nodiscard]] static PreShipValidationReport fromJson(const nlohmann::json& json);

    bool operator==(const PreShipValidationReport&) const = default;
};

}  // namespace DorvaleCore
