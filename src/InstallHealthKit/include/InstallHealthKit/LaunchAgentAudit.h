#pragma once

#include "InstallHealthKit/HealthIssue.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace InstallHealthKit {

/// Whether a file or folder exists at a path; the one outside question the launch-agent
/// audit asks, so tests can answer it.
class PathExisting {
public:
    virtual ~PathExisting() = default;
    [[nodiscard]] virtual bool exists(const std::string& path) const = 0;
};

/// Asks the file system (a link counts when its target exists).
class FileSystemPaths final : public PathExisting {
public:
    [[nodiscard]] bool exists(const std::string& path) const override;
};

/// What the caller read of one launch agent (on Linux, filled from an XDG autostart entry).
struct LaunchAgentSpec {
    std::string label;                          ///< becomes the subject of its issues
    std::vector<std::string> programArguments;  ///< the command line it runs
    bool isPeriodic = false;                    ///< runs on a timer rather than only at load

    LaunchAgentSpec(std::string label, std::vector<std::string> programArguments, bool isPeriodic);
    /// From the agent's property list (as a JSON object): a non-empty "ProgramArguments"
    /// list of texts, else "Program" as the one argument, else none; periodic when
    /// "StartInterval" or "StartCalendarInterval" is present, whatever its value.
    LaunchAgentSpec(std::string label, const nlohmann::json& plist);

    /// The first argument runs an executable inside a bundle's Contents/MacOS.
    [[nodiscard]] bool isDirectExec() const;
    /// The bundle named by the first argument that points into one or ends in ".app".
    [[nodiscard]] std::optional<std::string> referencedBundlePath() const;

    bool operator==(const LaunchAgentSpec&) const = default;
};

/// Agents that exec a bundle's executable directly (a second copy of the app comes up)
/// and agents whose bundle is gone.
class LaunchAgentAudit final {
public:
    /// Asks `paths`, which must outlive the audit; a temporary cannot be given.
    explicit LaunchAgentAudit(const PathExisting& paths) : m_paths(paths) {}
    explicit LaunchAgentAudit(const PathExisting&& paths) = delete;

    /// Direct exec (when not periodic) first, then dangling; none, one or two issues.
    [[nodiscard]] std::vector<HealthIssue> audit(const LaunchAgentSpec& spec) const;
    /// Each agent's issues in input order, unsorted.
    [[nodiscard]] std::vector<HealthIssue> audit(const std::vector<LaunchAgentSpec>& specs) const;

    /// "/usr/bin/open", "-a" and the bundle for a direct-exec agent that is not periodic;
    /// further arguments are dropped. Absent for every other agent.
    [[nodiscard]] static std::optional<std::vector<std::string>> repairedProgramArguments(const LaunchAgentSpec& spec);

private:
    const PathExisting& m_paths;
};

}  // namespace InstallHealthKit
