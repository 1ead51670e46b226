#include "TreeRemoval.h"

#include "BeneathOpen.h"

#include "PlatformKit/FileOperations.h"
#include "PlatformKit/UniqueFd.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <iostream>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace VarnCoreKit;

namespace {

// A tree's files removed on every core: each thread takes a folder, unlinks what is not a
// folder and queues its subfolders; the emptied folders go afterwards, deepest first.
// Every folder is opened below the tree's root, no link followed, so nothing outside
// the tree is touched. False at the first failure: the caller then falls back on the
// plain removal, which also lends owner permissions to read-only folders.
class ParallelRemoval final {
public:
    explicit ParallelRemoval(int root) : m_root(root) {}

    bool run(unsigned threads)
    {
        m_queue.push_back(".");
        {
            std::vector<std::jthread> pool;
            for (unsigned index = 1; index < threads; ++index) {
                pool.emplace_back([this] { work(); });
            }
            work();
        }
        if (m_failed) {
            return false;
        }
        std::sort(m_folders.begin(), m_folders.end(), [](const std::string& a, const std::string& b) {
            return std::count(a.begin(), a.end(), '/') > std::count(b.begin(), b.end(), '/');
        });
        for (const std::string& folder : m_folders) {
            if (::unlinkat(m_root, folder.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
                return false;
            }
        }
        return true;
    }

private:
    void work()
    {
        while (const std::optional<std::string> folder = next()) {
            if (!empty(*folder)) {
                m_failed = true;
            }
            finished();
        }
    }

    std::optional<std::string> next()
    {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [this] { return !m_queue.empty() || m_busy == 0 || m_failed; });
        if (m_queue.empty() || m_failed) {
            return std::nullopt;
        }
        std::string folder = std::move(m_queue.front());
        m_queue.pop_front();
        ++m_busy;
        return folder;
    }

    void finished()
    {
        const std::lock_guard lock(m_mutex);
        --m_busy;
        m_ready.notify_all();
    }

    // Unlinks the folder's files and links, queues its folders.
    bool empty(const std::string& folder)
    {
        const int fd = folder == "." ? ::fcntl(m_root, F_DUPFD_CLOEXEC, 0)
                                     : BeneathOpen::open(m_root, folder, O_RDONLY | O_DIRECTORY);
        if (fd < 0) {
            return false;
        }
        DIR* listing = ::fdopendir(fd);
        if (listing == nullptr) {
            ::close(fd);
            return false;
        }
        std::vector<std::string> inner;
        bool complete = true;
        while (const dirent* entry = ::readdir(listing)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            bool isFolder = entry->d_type == DT_DIR;
            if (entry->d_type == DT_UNKNOWN) {
                struct stat info {};
                isFolder = ::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
            }
            if (isFolder) {
                inner.push_back(folder == "." ? name : folder + "/" + name);
            } else if (::unlinkat(fd, name.c_str(), 0) != 0 && errno != ENOENT) {
                complete = false;
            }
        }
        ::closedir(listing);
        const std::lock_guard lock(m_mutex);
        for (std::string& path : inner) {
            m_folders.push_back(path);
            m_queue.push_back(std::move(path));
        }
        m_ready.notify_all();
        return complete;
    }

    int m_root;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::string> m_queue;
    std::vector<std::string> m_folders;
    unsigned m_busy = 0;
    std::atomic<bool> m_failed{false};
};

// The folder `name` in `folder` (AT_FDCWD: the current folder, or a full path).
bool removeInParallel(int folder, const char* name)
{
    struct stat info {};
    if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(info.st_mode)) {
        return false;
    }
    const PlatformKit::UniqueFd root(::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!root.valid()) {
        return false;
    }
    ParallelRemoval removal(root.get());
    return removal.run(std::max(1u, std::thread::hardware_concurrency()))
        && ::unlinkat(folder, name, AT_REMOVEDIR) == 0;
}

void warnFailed(const char* what, const std::error_code& error)
{
    std::cerr << "warning: unzip " << what << " cleanup failed: " << error.message() << '\n';
}

}  // namespace

void TreeRemoval::removeTreeOrWarn(const std::filesystem::path& path, const char* what)
{
    if (removeInParallel(AT_FDCWD, path.c_str())) {
        return;
    }
    std::error_code error;
    PlatformKit::removeTree(path.string(), error);
    if (error) {
        warnFailed(what, error);
    }
}

void TreeRemoval::removeTreeOrWarn(int folder, const std::string& name, const char* what)
{
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == ".."
        || removeInParallel(folder, name.c_str())) {
        return;
    }
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return;  // gone meanwhile
    }
    std::error_code error;
    if (!S_ISDIR(info.st_mode)) {
        if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) {
            error.assign(errno, std::generic_category());
        }
    } else {
        // The plain removal, which lends owner permissions to read-only folders, reaches
        // the folder through the descriptor that holds it, not through its path.
        PlatformKit::removeTree("/proc/self/fd/" + std::to_string(folder) + "/" + name, error);
    }
    if (error) {
        warnFailed(what, error);
    }
}
