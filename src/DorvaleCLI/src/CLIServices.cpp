#include "DorvaleCLI/CLIServices.h"

#include "VarnCoreKit/AppPaths.h"

#include "KeychainKit/SecretServiceBackend.h"

#include "CommandKit/ProcessCommandRunner.h"
#include "CommandKit/ProcessWorkspace.h"

#include "DorvaleCore/DorvalePaths.h"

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

DorvaleCore::SoftwareLibraryService& CLIServices::software()
{
    if (!m_software) {
        m_credentials = std::make_unique<VarnCoreKit::CredentialStore>(VarnCoreKit::AppPaths::credentialsFile());
        m_folders = std::make_unique<VarnCoreKit::FolderStore>(VarnCoreKit::AppPaths::foldersFile());
        m_installations = std::make_unique<VarnCoreKit::InstallationStore>(VarnCoreKit::AppPaths::installationsFile());
        m_software = std::make_unique<DorvaleCore::SoftwareLibraryService>(*m_credentials, *m_folders, *m_installations,
                                                                           KeychainKit::SecretServiceBackend::shared(), workspace());
    }
    return *m_software;
}

DorvaleCore::AppLifecycleService& CLIServices::lifecycle()
{
    if (!m_lifecycle) {
        m_runner = std::make_unique<CommandKit::ProcessCommandRunner>();
        m_lifecycle = std::make_unique<DorvaleCore::AppLifecycleService>(
            *m_runner, DorvaleCore::LibraryCatalog(),
            [](const std::string& name) { return DorvaleCore::DorvalePaths::lookupCLI(name); }, workspace());
    }
    return *m_lifecycle;
}
