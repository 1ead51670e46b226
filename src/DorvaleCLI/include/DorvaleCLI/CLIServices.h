#pragma once

#include "DorvaleCore/AppLifecycleService.h"
#include "DorvaleCore/DorvaleService.h"
#include "DorvaleCore/SoftwareLibraryService.h"

#include "KeychainKit/KeychainBackend.h"

#include "PlatformKit/Workspace.h"

#include <memory>

namespace DorvaleCLI {

/// The services of one run of the tool, each built on first use, so that a command
/// that needs none of them reads no store file and opens no connection. Service calls
/// are plain blocking calls on the tool's one thread.
class CLIServices final {
public:
    CLIServices();
    /// The same over this keychain instead of the Secret Service; it must outlive the
    /// services (tests lend one in memory).
    explicit CLIServices(KeychainKit::KeychainBackend& keychain);
    ~CLIServices();
    CLIServices(const CLIServices&) = delete;
    CLIServices& operator=(const CLIServices&) = delete;

    /// The desktop opener, with xdg-open as PATH finds it (no store file is read).
    [[nodiscard]] PlatformKit::Workspace& workspace();
    /// The hub facade on the home folder, with this workspace and the tool's own
    /// process runner (8 s per child); reads folders.json and installations.json.
    [[nodiscard]] DorvaleCore::DorvaleService& service();
    /// The facade's library service over the support folder's three stores, the
    /// keychain and the desktop opener; building it builds the facade.
    [[nodiscard]] DorvaleCore::SoftwareLibraryService& software();
    /// The facade's fleet lifecycle service over the default catalogue; building it
    /// builds the facade.
    [[nodiscard]] DorvaleCore::AppLifecycleService& lifecycle();

private:
    KeychainKit::KeychainBackend* m_keychain = nullptr;
    std::unique_ptr<PlatformKit::Workspace> m_workspace;
    std::unique_ptr<DorvaleCore::DorvaleService> m_service;
};

}  // namespace DorvaleCLI
