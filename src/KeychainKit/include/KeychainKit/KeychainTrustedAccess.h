#pragma once

#include <string>
#include <vector>

namespace KeychainKit {

/// The applications, besides the calling one, that may read an item without a prompt.
struct KeychainTrustedAccess {
    std::string label;                          ///< the name access dialogs show for the item
    std::vector<std::string> applicationPaths;  ///< in order

    bool operator==(const KeychainTrustedAccess&) const = default;

    /// An application bundle and its helper command-line tool: the first non-hidden entry
    /// of <bundle>/Contents/MacOS (none when the folder cannot be listed), then the helper
    /// when it is an executable file. Zero, one or two paths.
    [[nodiscard]] static KeychainTrustedAccess dualEntryControlPlane(const std::string& appBundlePath,
                                                                     const std::string& helperCLIPath,
                                                                     std::string label);
};

}  // namespace KeychainKit
