#pragma once

#include "InstallHealthKit/HealthIssue.h"

#include <set>
#include <string>
#include <vector>

namespace InstallHealthKit {

/// One installed application bundle as the caller observed it.
struct InstalledBundle {
    std::string path{};
    std::string bundleID{};
    std::string name{};  ///< display name
    /// The embedded app extensions, as paths or file names: only the last component counts.
    std::vector<std::string> embeddedExtensions{};
    int runningInstances = 0;

    bool operator==(const InstalledBundle&) const = default;
};

/// The extensions every installed copy of one application must carry.
struct ExtensionExpectation {
    std::string bundleID{};
    std::vector<std::string> requiredNames{};  ///< extension bundle file names

    bool operator==(const ExtensionExpectation&) const = default;
};

/// One running application as the caller observed it.
struct RunningApplication {
    std::string name{};
    std::string bundleID{};

    bool operator==(const RunningApplication&) const = default;
};

/// Checks a picture of the installed and running applications, which the caller supplies,
/// for duplicate bundle ids, applications running more than once, deny-listed applications
/// still running, update feeds without the update framework and missing app extensions.
/// Only the feed check reads the disk. Every issue is not auto-fixable; every sort is by
/// byte order of the text (upper case before lower case) and keeps the input order among
/// equal keys. No operation fails.
class BundleAudit final {
public:
    /// The built-in deny list. Empty: the cut-off applications' names are not known to
    /// this code, so callers that audit against the deny list pass its names themselves.
    [[nodiscard]] static const std::set<std::string>& cutoffDenyListAppNames();

    /// One warning per bundle id (case matters) installed at more than one path, by bundle id.
    [[nodiscard]] std::vector<HealthIssue> auditDuplicateBundleIDs(const std::vector<InstalledBundle>& bundles) const;
    /// One error per bundle running more than once whose id is not exempt, by bundle id.
    [[nodiscard]] std::vector<HealthIssue> auditDuplicateInstances(const std::vector<InstalledBundle>& bundles,
                                                                   const std::set<std::string>& multiInstanceByDesign) const;
    /// One warning per running application whose name is on the deny list, letter case
    /// aside, by name as the application gives it.
    [[nodiscard]] std::vector<HealthIssue> auditDenyListRunning(const std::vector<RunningApplication>& running,
                                                                const std::set<std::string>& denyList) const;
    /// One warning per bundle, in input order, whose Contents/Info.plist has a non-empty
    /// "FXFeedURL" text while Contents/Frameworks/Fennex.framework is missing. A missing or
    /// unreadable property list counts as no feed.
    [[nodiscard]] std::vector<HealthIssue> auditFennexFeedWithoutFramework(const std::vector<InstalledBundle>& bundles) const;
    /// One error per installed copy that lacks some required extension, grouped by
    /// expectation (by bundle id), then in the copies' input order.
    [[nodiscard]] std::vector<HealthIssue> auditMissingExtensions(const std::vector<InstalledBundle>& bundles,
                                                                  const std::vector<ExtensionExpectation>& expectations) const;
};

}  // namespace InstallHealthKit
