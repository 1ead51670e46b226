#pragma once

#include "DorvaleCLI/CLIServices.h"

#include "DorvaleCore/AppcastFetching.h"
#include "DorvaleCore/FennexHostOutdated.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace DorvaleCLI {

/// The `software` subcommands for the maker's self-updating applications:
/// `outdated [--json]` and `update --all [--dry-run]` (host applications first, then the
/// store products with a pending update). The scanned folder, the feed fetcher and the
/// installer are given, so tests use a temporary folder and fakes.
class FennexHostCLI final {
public:
    /// Replaces one outdated application; throws what failed.
    using Installer = std::function<void(const DorvaleCore::FennexHostOutdated::Finding&)>;

    FennexHostCLI(std::string applicationsFolder, const DorvaleCore::NativeFennexReceive::AppcastFetching& fetcher,
                  Installer installer);
    FennexHostCLI(const FennexHostCLI&) = delete;
    FennexHostCLI& operator=(const FennexHostCLI&) = delete;

    /// Runs `outdated` or `update --all` (--all anywhere in the arguments after `software`)
    /// and answers true; false for every other subcommand. Ends with status 1 through
    /// CommandExit when something is pending (outdated, dry run) or failed.
    bool handle(const std::vector<std::string>& rest, CLIServices& services) const;

private:
    void outdated(const std::vector<std::string>& arguments) const;
    void updateAll(const std::vector<std::string>& rest, const std::vector<std::string>& arguments,
                   CLIServices& services) const;
    [[nodiscard]] std::size_t applyFennex(const std::vector<DorvaleCore::FennexHostOutdated::Finding>& findings) const;
    void applyStore(CLIServices& services, bool dryRun, std::size_t fennexOK, std::size_t fennexCount,
                    std::vector<PlatformKit::FileError::Refusal> refusedFolders) const;

    const std::string m_applicationsFolder;
    const DorvaleCore::NativeFennexReceive::AppcastFetching& m_fetcher;
    const Installer m_installer;
};

}  // namespace DorvaleCLI
