/*
 * Opens a target the way a desktop would: a URL, a document or a plain folder goes to the opener
 * command, while an application bundle is started directly from its own executable. open() sorts
 * the target, first as a URL by its text alone, then by what exists on disk; bundleExecutable()
 * reads the bundle's Info.plist and checks the named file before anything is launched. Problems
 * found on the way leave as a WorkspaceError, whose kind tells a missing path, an unlaunchable
 * bundle, a time-out and other failures apart.
 */
#include "CommandKit/ProcessWorkspace.h"

#include "CommandKit/CommandKitSync.h"
#include "CommandKit/LaunchError.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/PropertyList.h"
#include "PlatformKit/Text.h"

#include <chrono>
#include <filesystem>
#include <system_error>

using namespace CommandKit;
using PlatformKit::WorkspaceError;

namespace {

// "mailto:" has no "//" after its scheme, yet it is an address for the desktop's mail
// program, never a file: a folder named "mailto:x.app" must not be started instead.
bool isURL(const std::string& target)
{
    if (PlatformKit::asciiLowercased(std::string_view(target).substr(0, 7)) == "mailto:") {
        return true;
    }
    const auto colon = target.find("://");
    return colon != std::string::npos && colon > 0 && target.find('/') > colon;
}

bool isApplicationBundle(const std::string& path)
{
    return path.ends_with(".app") && PlatformKit::isDirectory(path) &&
           PlatformKit::pathExists(path + "/Contents/Info.plist");
}

bool isPlainName(const std::string& name)
{
    // The name is joined to Contents/MacOS, so a slash or ".." would lead out of that folder, and
    // a NUL would cut the path short in system calls.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::string canonical(const std::string& path, const std::string& bundle)
{
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(path, error);
    if (error) {
        throw WorkspaceError(WorkspaceError::Kind::notLaunchable, bundle, path + ": " + error.message());
    }
    return resolved.string();
}

}  // namespace

ProcessWorkspace::ProcessWorkspace(std::string opener)
    : m_opener(std::move(opener))
{
}

std::string ProcessWorkspace::bundleExecutable(const std::string& bundlePath)
{
    const auto notLaunchable = [&bundlePath](const std::string& reason) {
        return WorkspaceError(WorkspaceError::Kind::notLaunchable, bundlePath, reason);
    };
    const std::optional<nlohmann::json> info = PlatformKit::readPropertyList(bundlePath + "/Contents/Info.plist");
    if (!info || !info->is_object()) {
        throw notLaunchable("Contents/Info.plist is missing or not a property list");
    }
    const auto name = info->find("CFBundleExecutable");
    if (name == info->end() || !name->is_string()) {
        throw notLaunchable("Contents/Info.plist names no CFBundleExecutable");
    }
    const std::string executableName = name->get<std::string>();
    if (!isPlainName(executableName)) {
        throw notLaunchable("CFBundleExecutable \"" + executableName + "\" is not a plain file name");
    }
    const std::string macOS = bundlePath + "/Contents/MacOS";
    const std::string executable = macOS + "/" + executableName;
    if (!PlatformKit::fileExists(executable)) {
        throw notLaunchable("the executable " + executable + " does not exist");
    }
    // A link may point anywhere; what runs must be the bundle's own file.
    const std::string resolved = canonical(executable, bundlePath);
    // Both sides are resolved, so a link in the path to the bundle itself does not cause a
    // mismatch. A link from MacOS/run to /usr/bin/env resolves to the parent /usr/bin and is
    // refused; one to another file directly in MacOS passes.
    if (std::filesystem::path(resolved).parent_path().string() != canonical(macOS, bundlePath)) {
        throw notLaunchable("the executable " + executable + " lies outside Contents/MacOS");
    }
    if (!PlatformKit::isExecutableFile(resolved)) {
        throw notLaunchable("the executable " + executable + " is not an executable file");
    }
    // The resolved path, not the link, is returned, so the launch uses the path that was checked.
    return resolved;
}

void ProcessWorkspace::open(const std::string& target, std::optional<double> timeout)
{
    if (isURL(target)) {
        openWithDesktop(target, timeout);
        return;
    }
    if (!PlatformKit::pathExists(target)) {
        throw WorkspaceError(WorkspaceError::Kind::notFound, target, "nothing exists at this path");
    }
    if (!isApplicationBundle(target)) {
        openWithDesktop(target, timeout);
        return;
    }
    const std::string executable = bundleExecutable(target);
    try {
        // Detached: the handle is dropped, the child keeps running and is reaped when it ends.
        (void)CommandKitSync::spawn(executable, {});
    } catch (const LaunchError& error) {
        throw WorkspaceError(WorkspaceError::Kind::failed, target, executable + ": " + error.what());
    }
}

void ProcessWorkspace::openWithDesktop(const std::string& target, std::optional<double> timeout) const
{
    const auto started = std::chrono::steady_clock::now();
    const CommandResult result = CommandKitSync::run(m_opener, {target}, timeout);
    if (result.ok()) {
        return;
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The clock decides: a failed run that lasted at least the time-out counts as timed out,
    // whatever its status. A success was returned above, even a late one.
    if (timeout && elapsed >= *timeout) {
        throw WorkspaceError(WorkspaceError::Kind::timedOut, target,
                             m_opener + " did not finish within " + std::to_string(static_cast<int>(*timeout)) + " s");
    }
    std::string reason = m_opener + " exited with status " + std::to_string(result.exitCode);
    if (const std::string detail = PlatformKit::trimWhitespaceAndNewlines(result.stderr); !detail.empty()) {
        reason += ": " + detail;
    }
    throw WorkspaceError(WorkspaceError::Kind::failed, target, reason);
}
