#pragma once

#include "DorvaleCore/PreShipValidationReport.h"

#include "CommandKit/CommandResult.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace DorvaleCore {

/// Checks, before the developer ships, that the tools shipping relies on are installed
/// and answer, and installs missing required ones through the build tool. How tools are
/// found and run is its owner's: both functions are handed in and may be called from any
/// thread. Synchronous, stateless, never throws; the runner's limit is the only one.
class PreShipValidationService final {
public:
    /// A command word → the tool's absolute path, or absent.
    using PathLookup = std::function<std::optional<std::string>(const std::string&)>;
    /// Runs an executable with arguments; a tool that cannot be started answers 127.
    using Runner = std::function<CommandKit::CommandResult(const std::string&, const std::vector<std::string>&)>;

    PreShipValidationService(PathLookup pathLookup, Runner runner);
    PreShipValidationService(const PreShipValidationService&) = delete;
    PreShipValidationService& operator=(const PreShipValidationService&) = delete;

    /// Probes the tools (PATH, /opt/homebrew, ~/.local/bin), asks the found ones whether
    /// they answer, and says whether shipping may go ahead. The root is only recorded.
    [[nodiscard]] PreShipValidationReport run(const std::optional<std::string>& monorepoRoot) const;

    /// Ships each of the report's missing required tools with the build tool, one line
    /// per tool ("ship <folder> exit=<code> <output tail>"); a single line when the build
    /// tool cannot be found. A failing ship does not stop the next.
    [[nodiscard]] std::vector<std::string> installMissingDependencies(const PreShipValidationReport& report) const;

private:
    PathLookup m_pathLookup;
    Runner m_runner;
};

}  // namespace DorvaleCore
