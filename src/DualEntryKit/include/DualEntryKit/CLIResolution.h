#pragma once

#include "DualEntryKit/DualEntryProfile.h"

#include "LocalizationKit/Bundle.h"

#include <optional>
#include <string>
#include <vector>

/// Finding a command-line tool that is safe to run (not the GUI executable in disguise),
/// its version and its install stamp (~/.<tool>/cli-install-version), and diagnosing the
/// install.
namespace DualEntryKit::DualEntryRules {

/// What diagnose found.
struct Diagnosis {
    bool ok = false;                   ///< a safe tool was found and nothing is wrong
    std::optional<std::string> path;   ///< the first safe tool, links resolved
    std::vector<std::string> issues;   ///< problems in the order found
    std::optional<std::string> stamp;  ///< the install stamp's version

    bool operator==(const Diagnosis&) const = default;
};

/// The file is the GUI executable in disguise: it (links resolved) lies in an
/// application's Contents/MacOS, bears the GUI's name, or, outside Contents/Helpers, is
/// larger than maxSafeCLIBytes. False for an empty or missing path.
[[nodiscard]] bool isGUIMasquerading(const std::string& path, const DualEntryProfile& profile);

/// An executable that does not masquerade, and is not this very GUI executable.
[[nodiscard]] bool isSafeCLIExecutable(const std::string& path, const DualEntryProfile& profile);

/// The bundle's Contents/Helpers/<tool>, else Helpers/<tool>, when executable.
[[nodiscard]] std::optional<std::string> embeddedHelperURL(const DualEntryProfile& profile,
                                                           const LocalizationKit::Bundle& bundle);

/// For the tool and each alias in turn: the package manager's bin folder,
/// /usr/local/bin and ~/.local/bin.
[[nodiscard]] std::vector<std::string> defaultCLICandidates(const DualEntryProfile& profile);

/// The first safe candidate (default candidates when none are given), the bundle's own
/// helper put first or last.
[[nodiscard]] std::optional<std::string> resolveCLIPath(const DualEntryProfile& profile,
                                                        const std::optional<std::vector<std::string>>& candidates,
                                                        bool preferEmbeddedHelper,
                                                        const LocalizationKit::Bundle& bundle);

/// <home>/<stampHomeRelativeDir>/<stampFileName>
[[nodiscard]] std::string installStampURL(const DualEntryProfile& profile);

/// Writes the version and a comment line atomically; throws PlatformKit::FileError.
void writeInstallStamp(const DualEntryProfile& profile, const std::string& version);

/// The first line that is neither blank nor a "#" comment, trimmed of spaces and tabs.
[[nodiscard]] std::optional<std::string> readInstallStamp(const DualEntryProfile& profile);

/// The stamp's version; else, when allowed and not already inside a probe, what the first
/// safe tool prints for "version" within 2 s (it is then stopped, and killed 0.5 s later).
/// A printed version is stamped unless it mentions "error" and differs from `expected`.
/// "" when nothing is found. `bundle` is the running program's bundle.
[[nodiscard]] std::string installedCLIVersion(const DualEntryProfile& profile,
                                              const std::optional<std::string>& expected, bool allowProcessProbe,
                                              const LocalizationKit::Bundle& bundle = LocalizationKit::Bundle::main());

/// Every existing candidate checked: masquerades listed, the first safe tool kept.
[[nodiscard]] Diagnosis diagnose(const DualEntryProfile& profile,
                                 const std::optional<std::vector<std::string>>& candidates);

}  // namespace DualEntryKit::DualEntryRules
