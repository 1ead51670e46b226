#include "DorvaleCLI/CLIServices.h"

#include "DorvaleCLI/ProcessRunner.h"

#include "CommandKit/ProcessWorkspace.h"

#include "PlatformKit/Environment.h"

using namespace DorvaleCLI;

CLIServices::CLIServices() = default;
CLIServices::~CLIServices() = default;

PlatformKit::Workspace& CLIServices::workspace()
{
    if (!m_workspace) {
        m_workspace = std::make_unique<CommandKit::ProcessWorkspace>();
    }
    return *m_workspace;
}

DorvaleCore::DorvaleService& CLIServices::service()
{
    if (!m_service) {
        DorvaleCore::DorvaleService::Parts parts;
        parts.workspace = &workspace();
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
