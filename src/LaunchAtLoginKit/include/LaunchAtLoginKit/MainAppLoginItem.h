#pragma once

#include "LaunchAtLoginKit/LoginItemRegistering.h"

#include <string>

namespace LaunchAtLoginKit {

/// The application's login item as an XDG autostart entry,
/// <autostart folder>/<applicationId>.desktop, that starts the GUI executable.
class MainAppLoginItem final : public LoginItemRegistering {
public:
    static constexpr const char* defaultApplicationId = "net.kelvane.dorvale";
    static constexpr const char* defaultDisplayName = "Dorvale";

    /// An item that starts the executable (an absolute path: the bundle's Contents/MacOS/<gui>).
    explicit MainAppLoginItem(std::string executablePath, std::string applicationId = defaultApplicationId,
                              std::string displayName = defaultDisplayName);

    /// Registered when the entry exists, starts this executable, and is neither hidden nor
    /// switched off (as desktop settings do to disable an entry without deleting it).
    [[nodiscard]] bool isRegistered() const override;
    /// Writes the entry atomically, replacing one that starts another executable.
    void registerItem() override;
    /// Removes the entry; nothing to do when there is none.
    void unregisterItem() override;

    [[nodiscard]] const std::string& executablePath() const { return m_executablePath; }
    /// The entry's path, from the environment at the time of the call.
    [[nodiscard]] std::string entryPath() const;

    /// $XDG_CONFIG_HOME/autostart when that variable holds an absolute path, else
    /// <home>/.config/autostart.
    [[nodiscard]] static std::string autostartFolder();

private:
    std::string m_executablePath;
    std::string m_applicationId;
    std::string m_displayName;
};

}  // namespace LaunchAtLoginKit
