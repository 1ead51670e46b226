/*
 * Builds the objects that command handlers share, each on first use, and keeps them for later
 * calls. The software and lifecycle accessors go through the one service, which in turn needs the
 * workspace, so asking for either may build both. No lock guards the first use.
 */
#include "DorvaleCLI/CLIServices.h"

#include "DorvaleCLI/ProcessRunner.h"

#include "CommandKit/ProcessWorkspace.h"

#include "InteropKit/DependencyProbe.h"

#include "PlatformKit/Environment.h"

using namespace DorvaleCLI;

namespace {

/// `xdg-open` as the user's PATH finds it, as a shell would run it (a desktop session may
/// bring its own); the system's when PATH has none.
std::string desktopOpener()
{
    // One dependency is probed, and the single finding expected for it is read with front().
    InteropKit::Capabilities::Dependency opener;
    opener.kind = InteropKit::Capabilities::DependencyKind::command;
    opener.ref = "xdg-open";
    const InteropKit::DependencyProbe::Finding found = InteropKit::DependencyProbe().probe({opener}).findings.front();
    return found.ok ? found.detail : std::string(CommandKit::ProcessWorkspace::xdgOpenPath);
}

}  // namespace

CLIServices::CLIServices() = default;

// Only the address is kept, so the caller's keychain must outlive this object.
CLIServices::CLIServices(KeychainKit::KeychainBackend& keychain)
    : m_keychain(&keychain)
{
}

CLIServices::~CLIServices() = default;

PlatformKit::Workspace& CLIServices::workspace()
{
    if (!m_workspace) {
        // The opener is looked up once, so a later change of PATH has no effect on this workspace.
        m_workspace = std::make_unique<CommandKit::ProcessWorkspace>(desktopOpener());
    }
    return *m_workspace;
}

DorvaleCore::DorvaleService& CLIServices::service()
{
    if (!m_service) {
        DorvaleCore::DorvaleService::Parts parts;
        // The service receives the workspace by address; it must exist before the service does and
        // stay alive while the service uses it.
        parts.workspace = &workspace();
        parts.keychain = m_keychain;
        // A child that outlives the limit comes back as an ordinary result with code 124, not as
        // an exception.
        parts.processRunner = [](const std::string& executable, const std::vector<std::string>& arguments) {
            ProcessRunner::Result result =
                ProcessRunner::run(executable, arguments, ProcessRunner::facadeTimeoutSeconds);
            return CommandKit::CommandResult{std::move(result.out), std::move(result.err), result.code};
        };
        m_service = std::make_unique<DorvaleCore::DorvaleService>(PlatformKit::homeDirectory(), std::move(parts));
    }
    return *m_service;
}

DorvaleCore::SoftwareLibraryService& CLIServices::software()
{
    return service().software();
}

DorvaleCore::AppLifecycleService& CLIServices::lifecycle()
{
    return service().lifecycle();
}
