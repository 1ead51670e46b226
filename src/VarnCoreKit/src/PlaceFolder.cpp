/*
 * Finds, renames, removes and flushes entries relative to one folder descriptor, which the
 * constructor opens and the object holds. A full path first becomes a relative entry through
 * entryOf(). status(), rename() and removeTreeOrWarn() then let parentOf() split that entry into
 * an open parent folder and a last name, and act on that name through the parent's descriptor.
 * When the folder was not there, lookups come back empty and renames fail, while flush() throws.
 */
#include "PlaceFolder.h"

#include "BeneathOpen.h"
#include "TreeRemoval.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/SystemError.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using namespace VarnCoreKit;

PlaceFolder::PlaceFolder(const std::string& place)
    : m_path(PlatformKit::deletingLastPathComponent(place))
    , m_folder(PlatformKit::openOwnFolder(m_path, PlatformKit::OtherOwner::acceptedWhenClosed))
{
}

std::string PlaceFolder::entryOf(const std::string& path) const
{
    const std::string plain = PlatformKit::standardizedPath(path);
    // The closing slash makes the match end at a whole component: for the folder "/opt/apps",
    // "/opt/apps/tool/x" gives "tool/x", while "/opt/apps2/x" and the folder itself give nothing.
    // The root already ends in its slash.
    const std::string prefix = m_path == "/" ? m_path : m_path + "/";
    if (path.empty() || !plain.starts_with(prefix) || plain.size() == prefix.size()) {
        return {};
    }
    return plain.substr(prefix.size());
}

std::optional<std::pair<PlatformKit::UniqueFd, std::string>> PlaceFolder::parentOf(const std::string& entry) const
{
    const std::size_t slash = entry.rfind('/');
    if (!m_folder.valid()) {
        // Set by hand because no system call has failed here, and renameOrThrow() reports errno as
        // the reason.
        errno = ENOENT;
        return std::nullopt;
    }
    std::string name = slash == std::string::npos ? entry : entry.substr(slash + 1);
    // ".." would lead out of the parent, and an empty name or "." names no entry in it.
    if (name.empty() || name == "." || name == "..") {
        errno = EINVAL;
        return std::nullopt;
    }
    // An entry without a slash lies in the held folder itself. The duplicate gives the caller a
    // descriptor of its own to close, so m_folder stays open. For "staging/tree" the folder opened
    // is "staging".
    PlatformKit::UniqueFd folder(slash == std::string::npos
                                     ? ::fcntl(m_folder.get(), F_DUPFD_CLOEXEC, 0)
                                     : BeneathOpen::open(m_folder.get(), entry.substr(0, slash), O_PATH | O_DIRECTORY));
    if (!folder.valid()) {
        return std::nullopt;
    }
    return std::pair(std::move(folder), std::move(name));
}

std::optional<struct stat> PlaceFolder::status(const std::string& entry) const
{
    const auto parent = parentOf(entry);
    struct stat info {};
    if (!parent || ::fstatat(parent->first.get(), parent->second.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return std::nullopt;
    }
    return info;
}

std::vector<LeftoverSweep::Entry> PlaceFolder::entries(const std::function<bool(std::string_view)>& wanted) const
{
    if (!m_folder.valid()) {
        return {};
    }
    return LeftoverSweep::entriesIn(m_folder.get(), m_path, wanted);
}

void PlaceFolder::sweepOut(LeftoverSweep::Sweep& sweep, const LeftoverSweep::Entry& entry) const
{
    // Needs no check that the folder is open: the entry has to come from entries(), which returns
    // none without it.
    sweep.removeIn(m_folder.get(), entry);
}

bool PlaceFolder::rename(const std::string& from, const std::string& to) const
{
    const auto source = parentOf(from);
    // Skipped when the source has no parent, so errno still tells the first failure.
    const auto target = source ? parentOf(to) : std::nullopt;
    return target
        && ::renameat(source->first.get(), source->second.c_str(), target->first.get(), target->second.c_str()) == 0;
}

void PlaceFolder::renameOrThrow(const std::string& from, const std::string& to, const char* action) const
{
    if (!rename(from, to)) {
        PlatformKit::throwFileError(action, PlatformKit::appendingPathComponent(m_path, from), errno);
    }
}

void PlaceFolder::removeTreeOrWarn(const std::string& entry, const char* what) const
{
    if (const auto parent = parentOf(entry)) {
        TreeRemoval::removeTreeOrWarn(parent->first.get(), parent->second, what);
    }
}

void PlaceFolder::flush() const
{
    if (!m_folder.valid() || ::fsync(m_folder.get()) != 0) {
        PlatformKit::throwFileError("Cannot flush to disk", m_path, errno);
    }
}
