#include "OwnFolderWalk.h"

#include "PathComponents.h"
#include "WriteAccess.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/SystemError.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace PlatformKit;

namespace {

// As many links as the kernel follows on one path before it gives up.
constexpr int maximumLinks = 40;

std::deque<std::string> componentsOf(std::string_view path)
{
    const std::vector<std::string_view> components = splitPathComponents(path);
    return {components.begin(), components.end()};
}

std::string absolute(const std::string& path)
{
    if (!path.empty() && path.front() == '/') {
        return path;
    }
    std::array<char, PATH_MAX> buffer{};
    if (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        throwFileError("Cannot inspect", path, errno);
    }
    return appendingPathComponent(buffer.data(), path);
}

// The home folder as the walk meets it: through whatever links lead to it.
std::string realHome()
{
    const std::string home = homeDirectory();
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(home.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : standardizedPath(home);
}

bool isProperAncestor(const std::string& folder, const std::string& of)
{
    const std::string prefix = folder == "/" ? "/" : folder + "/";
    return of.size() > prefix.size() && of.starts_with(prefix);
}

bool isOursOrRoots(uid_t owner)
{
    return owner == ::geteuid() || owner == 0;
}

class Walk final {
public:
    Walk(std::string path, std::optional<mode_t> createMode, OwnFolderWalk::Last last)
        : m_path(std::move(path))
        , m_createMode(createMode)
        , m_last(last)
        , m_home(realHome())
    {
        const std::string standardized = standardizedPath(absolute(m_path));
        const std::string home = standardizedPath(homeDirectory());
        m_insideHome = standardized == home || isStrictlyInside(standardized, home);
        m_pending = componentsOf(absolute(m_path));
    }

    std::optional<OwnFolderWalk::Reached> run()
    {
        startAtRoot();
        bool throughLink = false;
        bool created = false;
        int links = 0;
        while (!m_pending.empty()) {
            const std::string name = m_pending.front();
            m_pending.pop_front();
            const bool namedByLink = m_namedByLink > 0;
            m_namedByLink -= namedByLink ? 1 : 0;
            if (name == ".") {
                continue;
            }
            if (name == "..") {
                descend(name, O_PATH);
                continue;
            }
            // Whoever can change a folder can swap what is in it: judged before looking in.
            judgeContainer();
            struct stat entry {};
            if (::fstatat(m_folder.get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT) {
                    refuseUnchecked(m_resolved, errno);
                }
                if (namedByLink) {
                    throwFileError("Cannot follow the link", m_path, ENOENT);  // made only where the path says
                }
                if (!m_createMode) {
                    return std::nullopt;
                }
                if (!make(name)) {
                    m_pending.push_front(name);  // made by someone else meanwhile: judged as found
                    continue;
                }
                created = m_pending.empty();
                continue;
            }
            if (S_ISLNK(entry.st_mode)) {
                if (!isOursOrRoots(entry.st_uid)) {
                    throw FileError({FileError::Refusal::Reason::otherOwnersLink, m_path,
                                     appendingPathComponent(m_resolved, name), {}});
                }
                if (++links > maximumLinks) {
                    refuseUnchecked(appendingPathComponent(m_resolved, name), ELOOP);
                }
                throughLink = throughLink || m_pending.empty();
                follow(name);
                continue;
            }
            if (!S_ISDIR(entry.st_mode)) {
                throw FileError("Not a folder: " + m_path, FileError::Kind::failed);
            }
            descend(name, O_PATH);
            created = false;
        }
        // Owner first: another user's folder is theirs whatever its mode, and nothing of
        // it is opened, so what it lets us see or not cannot change the verdict.
        if (!isOursOrRoots(m_info.st_uid)) {
            throw FileError({FileError::Refusal::Reason::otherOwner, m_path, {}, {}});
        }
        if (m_last == OwnFolderWalk::Last::holdsOurs) {
            if (const std::optional<std::string> remedy = openToOthers()) {
                throw FileError({m_info.st_uid == ::geteuid() ? FileError::Refusal::Reason::othersWrite
                                                              : FileError::Refusal::Reason::otherOwnerOthersWrite,
                                 m_path, {}, m_info.st_uid == ::geteuid() ? *remedy : std::string()});
            }
        }
        OwnFolderWalk::Reached reached;
        reached.folder.reset(::openat(m_folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!reached.folder.valid() || ::fstat(reached.folder.get(), &reached.info) != 0) {
            refuseUnchecked(m_resolved, errno);
        }
        reached.throughLink = throughLink;
        reached.created = created;
        return reached;
    }

private:
    void startAtRoot()
    {
        m_folder.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        m_resolved = "/";
        if (!m_folder.valid() || ::fstat(m_folder.get(), &m_info) != 0) {
            refuseUnchecked(m_resolved, errno);
        }
    }

    // Within the home folder only what lies at or below it is judged; a folder outside
    // it, also where a link leads, is judged all the way up.
    bool isJudged() const { return !m_insideHome || !isProperAncestor(m_resolved, m_home); }

    // The sticky bit keeps others from moving our names, not from adding theirs: it
    // closes only a folder of root's outside the home folder that our folders lie in (the
    // temporary folder), never one whose names we make and read.
    bool isSharedStickyFolder() const
    {
        return (m_info.st_mode & S_ISVTX) != 0 && m_info.st_uid == 0 && m_resolved != m_home
               && !isProperAncestor(m_home, m_resolved);
    }

    // What cannot be checked is not used: the command is refused with the system's reason.
    [[noreturn]] void refuseUnchecked(const std::string& culprit, int error) const
    {
        throw FileError({FileError::Refusal::Reason::uncheckable, m_path, culprit, errnoText(error)});
    }

    // The one rule for a folder that ours lie in: others may add names only to root's
    // sticky folder outside the home folder, where they cannot move or remove ours. What
    // lets them in anywhere else, else none.
    std::optional<std::string> openToOthers() const
    {
        if (isSharedStickyFolder()) {
            return std::nullopt;
        }
        return WriteAccess::remedyForOthersWrite(m_folder.get(), m_info, m_resolved, m_path);
    }

    void judgeContainer() const
    {
        if (!isJudged()) {
            return;
        }
        if (!isOursOrRoots(m_info.st_uid)) {
            throw FileError({FileError::Refusal::Reason::otherOwnerOnTheWay, m_path, m_resolved, {}});
        }
        if (const std::optional<std::string> remedy = openToOthers()) {
            throw FileError({FileError::Refusal::Reason::othersWriteOnTheWay, m_path, m_resolved, *remedy});
        }
    }

    // Opens the named folder from the current one without following a link: a folder
    // swapped for one since it was looked at is refused, not followed.
    void descend(const std::string& name, int access)
    {
        UniqueFd next(::openat(m_folder.get(), name.c_str(), access | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        const std::string culprit = appendingPathComponent(m_resolved, name);
        if (!next.valid()) {
            if (errno == ENOTDIR || errno == ELOOP) {
                throw FileError("Not a folder: " + m_path, FileError::Kind::failed);
            }
            refuseUnchecked(culprit, errno);
        }
        if (::fstat(next.get(), &m_info) != 0) {
            refuseUnchecked(culprit, errno);
        }
        m_folder = std::move(next);
        m_resolved = name == ".." ? deletingLastPathComponent(m_resolved) : appendingPathComponent(m_resolved, name);
        if (m_resolved.empty()) {
            m_resolved = "/";
        }
    }

    // False when something came there first.
    bool make(const std::string& name)
    {
        const mode_t mode = m_pending.empty() ? *m_createMode : 0755;
        if (::mkdirat(m_folder.get(), name.c_str(), mode) != 0) {
            if (errno == EEXIST) {
                return false;
            }
            throwFileError("Cannot create the folder", m_path, errno);
        }
        descend(name, O_RDONLY);
        if (m_info.st_uid != ::geteuid()) {
            throw FileError({FileError::Refusal::Reason::replacedAsMade, m_path, m_resolved, {}});
        }
        // Exactly the mode, whatever the umask took off.
        if ((m_info.st_mode & 07777) != mode && ::fchmod(m_folder.get(), mode) != 0) {
            throwFileError("Cannot set the permissions of", m_resolved, errno);
        }
        return true;
    }

    void follow(const std::string& name)
    {
        std::array<char, PATH_MAX> target{};
        const ssize_t length = ::readlinkat(m_folder.get(), name.c_str(), target.data(), target.size() - 1);
        if (length < 0) {
            refuseUnchecked(appendingPathComponent(m_resolved, name), errno);
        }
        const std::string_view text(target.data(), static_cast<std::size_t>(length));
        std::deque<std::string> components = componentsOf(text);
        m_pending.insert(m_pending.begin(), components.begin(), components.end());
        m_namedByLink += static_cast<int>(components.size());
        if (text.starts_with('/')) {
            startAtRoot();
        }
    }

    std::string m_path;
    std::optional<mode_t> m_createMode;
    OwnFolderWalk::Last m_last;
    std::string m_home;
    bool m_insideHome = false;
    std::deque<std::string> m_pending;
    int m_namedByLink = 0;  ///< how many of the pending names a link gave: they must exist
    UniqueFd m_folder;
    struct stat m_info {};
    std::string m_resolved;
};

}  // namespace

std::optional<OwnFolderWalk::Reached> OwnFolderWalk::open(const std::string& path, std::optional<mode_t> createMode,
                                                          Last last)
{
    return Walk(path, createMode, last).run();
}
