#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace VessraClientKit {

/// The three ids of one vault question: which agent asks for which card in which tenant.
struct VessraCredentialContext {
    std::string tenantID{};
    std::string credentialID{};
    std::string agentID{};

    /// The registered agent id of the maker's support application.
    static constexpr std::string_view supportAgentID = "app:quorvel@local";

    bool operator==(const VessraCredentialContext&) const = default;
};

}  // namespace VessraClientKit

template <>
struct std::hash<VessraClientKit::VessraCredentialContext> {
    std::size_t operator()(const VessraClientKit::VessraCredentialContext& context) const noexcept;
};
