#pragma once

#include <string>
#include <vector>

namespace KeychainKit {

/// The access list attached to a newly added item: the applications that may read it
/// without a prompt, the calling application first.
struct KeychainAccess {
    std::string label;                             ///< the name access dialogs show for the item
    std::vector<std::string> trustedApplications;  ///< executable paths

    bool operator==(const KeychainAccess&) const = default;
};

}  // namespace KeychainKit
