#pragma once

#include <string>
#include <vector>

namespace VessraClientKit {

/// One tenant (an isolated workspace) of the vault.
struct VessraTenantSummary {
    std::string id{};
    std::string name{};
    std::string slug{};
    std::string purpose{};
    std::vector<std::string> agentIDs{};
    bool isActive = false;
    std::vector<std::string> rootPaths{};

    bool operator==(const VessraTenantSummary&) const = default;
};

}  // namespace VessraClientKit
