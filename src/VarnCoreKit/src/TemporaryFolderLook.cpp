#include "TemporaryFolderLook.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/UniqueFd.h"

#include <cstdio>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

using namespace VarnCoreKit;
using LeftoverSweep::Entry;

namespace {

// Every remembered state, of whichever temporary folder.
constexpr std::string_view namePrefix = "temporary-folder-looked-";

// "temporary-folder-looked-<device>-<inode>-<change time>".
std::string nameOf(const TemporaryFolderLook::State& state)
{
    char changed[48];
    std::snprintf(changed, sizeof changed, "%lld.%09ld", static_cast<long long>(state.changed.tv_sec),
                  static_cast<long>(state.changed.tv_nsec));
    return std::string(namePrefix) + std::to_string(state.device) + "-" + std::to_string(state.inode) + "-" + changed;
}

bool isOwnFile(const Entry& entry)
{
    return entry.info.type == PlatformKit::FileType::regular && entry.owner == ::geteuid();
}

bool isSameState(const TemporaryFolderLook::State& a, const TemporaryFolderLook::State& b)
{
    return a.device == b.device && a.inode == b.inode && a.changed.tv_sec == b.changed.tv_sec
        && a.changed.tv_nsec == b.changed.tv_nsec;
}

// How far a change time may lie behind the change that set it. A time with no fraction
// may come from a file system that keeps whole or even two seconds; the others stamp with
// the kernel's coarse clock, a tick of at most 10 ms.
std::chrono::nanoseconds granularityOf(const timespec& changed)
{
    return changed.tv_nsec == 0 ? std::chrono::nanoseconds(std::chrono::seconds(2))
                                : std::chrono::nanoseconds(std::chrono::milliseconds(100));
}

}  // namespace

std::optional<TemporaryFolderLook::State> TemporaryFolderLook::stateOf(const std::string& folder)
{
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return std::nullopt;
    }
    return State{.device = info.st_dev, .inode = info.st_ino, .changed = info.st_ctim};
}

bool TemporaryFolderLook::isRememberedClean(const std::vector<Entry>& supportEntries, const State& state)
{
    const std::string name = nameOf(state);
    for (const Entry& entry : supportEntries) {
        if (entry.name == name && isOwnFile(entry)) {
            return true;
        }
    }
    return false;
}

void TemporaryFolderLook::remember(const std::string& supportFolder, const std::vector<Entry>& supportEntries,
                                   const std::string& folder, const State& before,
                                   std::chrono::system_clock::time_point started, bool clean)
{
    const std::string name = nameOf(before);
    const auto changed = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(before.changed.tv_sec) + std::chrono::nanoseconds(before.changed.tv_nsec)));
    const std::optional<State> after = stateOf(folder);
    if (clean && after && isSameState(*after, before) && changed + granularityOf(before.changed) < started) {
        const std::string path = PlatformKit::appendingPathComponent(supportFolder, name);
        // Already there when another command remembered the same state meanwhile.
        const PlatformKit::UniqueFd mark(
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    }
    // Only the last look is kept: a job that runs each command with a temporary folder of
    // its own would otherwise leave one file for every folder it ever used.
    for (const Entry& entry : supportEntries) {
        if (entry.name.starts_with(namePrefix) && entry.name != name && isOwnFile(entry)) {
            ::unlink(entry.path.c_str());
        }
    }
}
