#pragma once

#include <optional>
#include <string>

namespace VessraClientKit {

/// The vault's answer to "may this agent use this card in this tenant". A denial is an
/// answer (`allowed` false), not a failure.
struct VessraAccessCheck {
    std::string credentialID{};
    std::string credentialName{};
    std::string agentID{};
    std::string tenantID{};
    bool allowed = false;
    std::optional<std::string> level{};
    std::optional<std::string> reason{};

    bool operator==(const VessraAccessCheck&) const = default;
};

}  // namespace VessraClientKit
