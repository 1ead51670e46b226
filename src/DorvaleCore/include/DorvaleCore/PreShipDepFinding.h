#pragma once

#include "InteropKit/DependencyProbe.h"
#include "PlatformKit/Json.h"

#include <nlohmann/json.hpp>

#include <string>

namespace DorvaleCore {

/// One probed dependency of a pre-ship run. Its identity is `id`.
struct PreShipDepFinding {
    std::string id{};
    std::string kind{};
    std::string ref{};
    bool required = false;
    bool ok = false;
    std::string status{};
    std::string detail{};

    /// The probe's finding, field for field.
    [[nodiscard]] static PreShipDepFinding from(const InteropKit::DependencyProbe::Finding& finding);

    [[nodiscard]] PlatformKit::JsonValue toJson() const;
    /// Every key required. Throws PlatformKit::JsonDecodeError.
    [[nodiscard]] static PreShipDepFinding fromJson(const nlohmann::json& json);

    bool operator==(const PreShipDepFinding&) const = default;
};

}  // namespace DorvaleCore
