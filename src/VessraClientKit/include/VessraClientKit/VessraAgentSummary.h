#pragma once

#include <string>

namespace VessraClientKit {

/// One agent (an application or tool) registered with the vault. Application agents
/// have ids of the form "app:<slug>@<device>".
struct VessraAgentSummary {
    std::string id{};
    std::string name{};
    std::string executablePath{};
    bool enabled = true;

    bool operator==(const VessraAgentSummary&) const = default;
};

}  // namespace VessraClientKit
