/*
 * Keeps the login item as one desktop file in the user's autostart folder. The file itself is the
 * only record of registration: it is read again for each query, replaced on registering and
 * deleted on unregistering.
 */
#include "LaunchAtLoginKit/MainAppLoginItem.h"

#include "AutostartEntry.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/FileSystem.h"

#include <filesystem>
#include <system_error>
#include <utility>

using namespace LaunchAtLoginKit;

MainAppLoginItem::MainAppLoginItem(std::string executablePath, std::string applicationId, std::string displayName)
    : m_executablePath(std::move(executablePath))
    , m_applicationId(std::move(applicationId))
    , m_displayName(std::move(displayName))
{
}

std::string MainAppLoginItem::autostartFolder()
{
    // The base-directory rules: a relative value is invalid and is ignored.
    if (const auto configHome = PlatformKit::environmentValue("XDG_CONFIG_HOME");
        configHome && configHome->starts_with('/')) {
        return PlatformKit::appendingPathComponent(*configHome, "autostart");
    }
    return PlatformKit::appendingPathComponent(PlatformKit::homeDirectory(), ".config/autostart");
}

std::string MainAppLoginItem::entryPath() const
{
    return PlatformKit::appendingPathComponent(autostartFolder(), m_applicationId + ".desktop");
}

bool MainAppLoginItem::isRegistered() const
{
    const std::optional<std::string> text = PlatformKit::readFile(entryPath());
    if (!text) {
        return false;
    }
    const AutostartEntry::Summary entry = AutostartEntry::summarize(*text);
    // An entry for another path, such as one left after the program moved, counts as not
    // registered. A missing Exec leaves program empty, which never equals the path.
    return entry.program == m_executablePath && !entry.hidden && entry.enabled;
}

void MainAppLoginItem::registerItem()
{
    // Rendering throws on an unusable path before anything is written. Overwriting also drops an
    // earlier Hidden=true or disabled flag.
    PlatformKit::writeFileAtomically(entryPath(), AutostartEntry::render(m_executablePath, m_displayName), 0644);
}

void MainAppLoginItem::unregisterItem()
{
    const std::string path = entryPath();
    std::error_code error;
    // Removing a file that does not exist sets no error, so unregistering twice succeeds.
    std::filesystem::remove(path, error);
    if (error) {
        throw LoginItemError("Could not remove the login item " + path + ": " + error.message());
    }
}
