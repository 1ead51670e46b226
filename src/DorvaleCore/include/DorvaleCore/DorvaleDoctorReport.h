/*
 * Bundles the doctor's verdict, its findings and the status snapshot into one value that converts
 * to JSON and back.
 */
#pragma once

#include "DorvaleCore/DorvaleDoctorIssue.h"
#include "DorvaleCore/DorvaleStatus.h"

#include "PlatformKit/Json.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace DorvaleCore {

/// The doctor's report.
struct DorvaleDoctorReport {
    // Starts false, so a report left unfilled does not pass.
    bool ok = false;
    std::string phase{};
    std::vector<DorvaleDoctorIssue> issues{};
    DorvaleStatus status{};

    [[nodiscard]] PlatformKit::JsonValue toJson() const;
    /// All four keys required. Throws PlatformKit::JsonDecodeError.
    [[nodiscard]] static DorvaleDoctorReport fromJson(const nlohmann::json& json);

    // Issues compare in order, so the same findings reordered make unequal reports.
    bool operator==(const DorvaleDoctorReport&) const = default;
};

}  // namespace DorvaleCore
