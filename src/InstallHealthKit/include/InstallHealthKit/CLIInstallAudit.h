#pragma once

#include "InstallHealthKit/HealthIssue.h"

#include <optional>
#include <string>
#include <vector>

namespace InstallHealthKit {

/// What the caller observed of one command-line tool on the PATH.
struct CLIInstallSpec {
    std::string name;                       ///< becomes the subject of its issues
    std::string path;                       ///< where it lies on the PATH
    bool isSymbolicLink = false;
    std::optional<bool> destinationExists;  ///< absent when the caller did not find out
    /// The executable's linked-library listing (on Linux a `readelf -d` listing).
    std::string otoolL;

    bool operator==(const CLIInstallSpec&) const = default;
};

/// A tool on the PATH must be a link to its bundle's Helpers copy, and must not load the
/// update framework (updating is the GUI's job).
class CLIInstallAudit final {
public:
    /// The name by which the update framework shows in a listing.
    static constexpr std::string_view updateFrameworkName = "Fennex";

    /// A dangling link (error) or a plain copy (warning); none or one issue.
    [[nodiscard]] std::vector<HealthIssue> auditSymlink(const CLIInstallSpec& spec) const;
    /// The update framework named anywhere in the listing (warning); none or one issue.
    [[nodiscard]] std::vector<HealthIssue> auditFennexRpath(const CLIInstallSpec& spec) const;
    /// Both checks for one tool, unsorted.
    [[nodiscard]] std::vector<HealthIssue> auditOne(const CLIInstallSpec& spec) const;
    /// Every tool's issues, sorted stably by subject, then by the kind's raw value.
    [[nodiscard]] std::vector<HealthIssue> audit(const std::vector<CLIInstallSpec>& specs) const;
};

}  // namespace InstallHealthKit
