#include "FolderSwapper.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <cstdio>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

using namespace TestSupport;

TestSupport::FolderSwapper::FolderSwapper(const std::string& folder, std::string first, std::string second, uid_t user,
                                          std::vector<gid_t> groups)
{
    // Opened here, so the user needs no way through the folders above it.
    const PlatformKit::UniqueFd place(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::array<int, 2> pipe{};
    if (!place.valid() || ::pipe2(pipe.data(), O_CLOEXEC) != 0) {
        ADD_FAILURE() << "cannot set up the swap in " << folder;
        return;
    }
    const pid_t parent = ::getpid();
    m_child = ::fork();
    if (m_child == 0) {
        // Only system calls from here on: the test process may have other threads.
        ::close(pipe[0]);
        if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0
            || ::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) {
            ::_exit(1);
        }
        ::fcntl(pipe[1], F_SETFL, O_NONBLOCK);
        // A pause between swaps: one after another, they keep the folder locked and every
        // path lookup on the machine retrying, and a command there takes seconds instead
        // of a fraction; paused, they still land many times within each command.
        const timespec pause{.tv_sec = 0, .tv_nsec = 100'000};
        while (::renameat2(place.get(), first.c_str(), place.get(), second.c_str(), RENAME_EXCHANGE) == 0) {
            (void)!::write(pipe[1], "s", 1);  // a full pipe already tells that it swaps
            ::nanosleep(&pause, nullptr);
        }
        ::_exit(1);
    }
    ::close(pipe[1]);
    m_swaps.reset(pipe[0]);
    if (m_child < 0) {
        ADD_FAILURE() << "cannot start the swapping user";
    }
}

TestSupport::FolderSwapper::~FolderSwapper()
{
    if (m_child > 0) {
        ::kill(m_child, SIGKILL);
        int status = 0;
        ::waitpid(m_child, &status, 0);
    }
}

bool TestSupport::FolderSwapper::swapsNow()
{
    char byte = 0;
    ssize_t got = -1;
    do {
        got = ::read(m_swaps.get(), &byte, 1);
    } while (got < 0 && errno == EINTR);
    return got == 1;
}

std::size_t TestSupport::FolderSwapper::swapsSinceAsked()
{
    std::size_t swaps = 0;
    std::array<char, 4096> bytes{};
    const int flags = ::fcntl(m_swaps.get(), F_GETFL);
    ::fcntl(m_swaps.get(), F_SETFL, flags | O_NONBLOCK);
    for (ssize_t got = 0; (got = ::read(m_swaps.get(), bytes.data(), bytes.size())) > 0;) {
        swaps += static_cast<std::size_t>(got);
    }
    ::fcntl(m_swaps.get(), F_SETFL, flags);
    return swaps;
}
