#pragma once

#include "DorvaleCore/AppLifecycleService.h"
#include "DorvaleCore/SoftwareLibraryService.h"

#include "VarnCoreKit/CredentialStore.h"
#include "VarnCoreKit/FolderStore.h"
#include "VarnCoreKit/InstallationStore.h"

#include "KeychainKit/KeychainBackend.h"

#include "CommandKit/CommandRunning.h"

#include "PlatformKit/Workspace.h"

#include <memory>

namespace DorvaleCLI {

/// The services of one run of the tool, each built on first use, so that a command
/// that needs none of them reads no store file and opens no connection. Service calls
/// are plain blocking calls on the tool's one thread.
class CLIServices final {
public:
    CLIServices();
    ~CLIServices();
    CLIServices(const CLIServices&) = delete;
    CLIServices& operator=(const CLIServices&) = delete;

    /// The desktop opener (no store file is read).
    [[nodiscard]] PlatformKit::Workspace& workspace();
    /// The buyer's library service over the support folder's three stores, the
    /// keychain and the desktop opener; reads folders.json and installations.json.
    [[nodiscard]] DorvaleCore::SoftwareLibraryService& software();
    /// The developer fleet's lifecycle service over the default catalogue.
    [[nodiscard]] DorvaleCore::AppLifecycleService& lifecycle();

private:
    std::unique_ptr<PlatformKit::Workspace> m_workspace;
    std::unique_ptr<VarnCoreKit::CredentialStore> m_credentials;
    std::unique_ptr<VarnCoreKit::FolderStore> m_folders;
    std::unique_ptr<VarnCoreKit::InstallationStore> m_installations;
    std::unique_ptr<DorvaleCore::SoftwareLibraryService> m_software;
    std::unique_ptr<CommandKit::CommandRunning> m_runner;
    std::unique_ptr<DorvaleCore::AppLifecycleService> m_lifecycle;
};

}  // namespace DorvaleCLI
