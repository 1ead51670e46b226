#include "TemporaryFolderLook.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/UniqueFd.h"

#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace VarnCoreKit;
using LeftoverSweep::Entry;

namespace {

// Every remembered look, of whichever temporary folder.
constexpr std::string_view namePrefix = "temporary-folder-looked-";

// "temporary-folder-looked-<device>-<inode>-<birth time>".
std::string nameOf(const TemporaryFolderLook::State& state)
{
    return std::string(namePrefix) + std::to_string(state.device) + "-" + std::to_string(state.inode) + "-"
        + std::to_string(state.born);
}

bool isOwnFile(const Entry& entry)
{
    return entry.info.type == PlatformKit::FileType::regular && entry.owner == ::geteuid();
}

}  // namespace

std::optional<TemporaryFolderLook::State> TemporaryFolderLook::stateOf(int folder)
{
    struct statx info {};
    if (::statx(folder, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &info) != 0 || (info.stx_mask & STATX_INO) == 0) {
        return std::nullopt;
    }
    const std::int64_t born = (info.stx_mask & STATX_BTIME) != 0
        ? static_cast<std::int64_t>(info.stx_btime.tv_sec) * 1'000'000'000 + info.stx_btime.tv_nsec
        : 0;
    return State{.device = ::makedev(info.stx_dev_major, info.stx_dev_minor), .inode = info.stx_ino, .born = born};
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
                                   const State& state, bool clean)
{
    const std::string name = nameOf(state);
    if (clean) {
        const std::string path = PlatformKit::appendingPathComponent(supportFolder, name);
        // Already there when another command remembered the same look meanwhile.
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
