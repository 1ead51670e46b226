#pragma once

#include "InstallHealthKit/HealthIssue.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace InstallHealthKit {

/// What the caller read of one monorepo application's scripts.
struct RepoApp {
    std::string directory;                     ///< becomes the subject and the sort key
    std::optional<std::string> bundleName;     ///< CFBundleName of its Info.plist
    std::optional<std::string> installScript;  ///< install-app.sh, absent when it has none
    std::optional<std::string> makeScript;     ///< make-app.sh, absent when it has none

    bool operator==(const RepoApp&) const = default;
};

/// A shim install script that would drop the extensions its make script builds, and a
/// custom install script that installs under another name than the bundle name.
class RepoAudit final {
public:
    /// None or one issue.
    [[nodiscard]] std::vector<HealthIssue> audit(const RepoApp& app) const;
    /// The applications sorted (stably) by folder, each one's issues in that order.
    [[nodiscard]] std::vector<HealthIssue> audit(const std::vector<RepoApp>& apps) const;

    /// Some line, outside its "#" comment, calls the shared installer.
    [[nodiscard]] static bool isShim(std::string_view installScript);
    /// The make script names an extension, plug-in, launch service or XPC service.
    [[nodiscard]] static bool buildsExtensions(std::string_view makeScript);
    /// The name in the first DEST="$DEST_ROOT/<name>.app" (or $INSTALL_ROOT) assignment.
    [[nodiscard]] static std::optional<std::string> hardcodedBundleName(std::string_view installScript);
};

}  // namespace InstallHealthKit
