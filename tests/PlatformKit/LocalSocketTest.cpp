/*
 * Runs one-way text messaging over a Unix-domain socket file, and the choice of the folder that
 * holds it, against real files, modes and owners. A Server owns a path while it lives and hands
 * each message to its handler, and send() reports whether a listener took the text. Handlers here
 * write into an Inbox, which the test then waits on, so an Inbox has to outlive the server that
 * refers to it. The folder tests steer userRuntimeFolder() through XDG_RUNTIME_DIR and TMPDIR and
 * check both the answer and what was left on disk.
 */
#include "PlatformKit/LocalSocket.h"

#include "TempHome.h"

#include "PlatformKit/FileSystem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace PlatformKit;
using TestSupport::TempHome;

namespace {

// Collects messages under one lock, so a server's handler may add from a different thread than the
// one that waits.
class Inbox final {
public:
    void add(const std::string& message)
    {
        std::lock_guard lock(m_mutex);
        m_messages.push_back(message);
        m_changed.notify_all();
    }
    // Returns a copy of all messages held once at least count have come, at once if they are
    // already there. After 60 seconds it returns what it has, so a lost message fails the caller's
    // comparison instead of hanging the run. It doesn't cut the list to count, so a surplus
    // message shows up too.
    std::vector<std::string> waitFor(std::size_t count)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_messages.size() >= count; });
        return m_messages;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_messages;
};

}  // namespace

TEST(LocalSocketTest, MessagesReachTheOneListener)
{
    TempHome home;
    const std::string path = home.file("app.sock");
    // No socket file exists yet; the sender gets a result to act on, not an exception.
    EXPECT_EQ(LocalSocket::send(path, "activate"), LocalSocket::SendResult::noListener);

    // Declared outside the block, so it is still alive while the server that captures it by
    // reference is torn down.
    Inbox inbox;
    {
        LocalSocket::Server server(path, [&](const std::string& message) { inbox.add(message); });
        ASSERT_TRUE(server.isListening());
        // The loser of the path reports it through isListening(). The two sends below go to the
        // first server's inbox, which shows that this attempt did not disturb it.
        LocalSocket::Server second(path, [](const std::string&) {});
        EXPECT_FALSE(second.isListening());  // a live listener is never replaced

        EXPECT_EQ(LocalSocket::send(path, "activate"), LocalSocket::SendResult::delivered);
        EXPECT_EQ(LocalSocket::send(path, "again"), LocalSocket::SendResult::delivered);
        // Waits because a delivered result alone is not taken to mean that the handler has run.
        // The comparison also fixes the order of the two messages.
        EXPECT_EQ(inbox.waitFor(2), (std::vector<std::string>{"activate", "again"}));
        struct stat status {};
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        // The mask drops the file type bits that st_mode also carries. 0600 lets only the owner
        // read or write the socket.
        EXPECT_EQ(status.st_mode & 0777, 0600u);
    }
    EXPECT_FALSE(fileExists(path));  // removed with its server
    EXPECT_EQ(LocalSocket::send(path, "late"), LocalSocket::SendResult::noListener);
}

TEST(LocalSocketTest, AStaleSocketFileIsReplaced)
{
    TempHome home;
    const std::string path = home.file("stale.sock");
    {
        // A socket bound and closed without unlinking: what a crashed instance leaves.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // Zeroed first, so no stray bytes follow the path in sun_path.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The size limit keeps the copy inside the fixed sun_path array and leaves it terminated.
        std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
        // bind() is what creates the file. listen() is never called, so nobody answers a
        // connection to it.
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);
    }
    // A file without a listener gives the same result as no file at all.
    EXPECT_EQ(LocalSocket::send(path, "x"), LocalSocket::SendResult::noListener);
    Inbox inbox;
    // bind() fails on a path that already exists, so the server can only listen here if the
    // leftover file goes first.
    LocalSocket::Server server(path, [&](const std::string& message) { inbox.add(message); });
    EXPECT_TRUE(server.isListening());
    EXPECT_EQ(LocalSocket::send(path, "hello"), LocalSocket::SendResult::delivered);
    EXPECT_EQ(inbox.waitFor(1), std::vector<std::string>{"hello"});
}

TEST(LocalSocketTest, RuntimeFolderFallsBackToAPrivateFolderOfOurOwn)
{
    TempHome home;
    home.setEnv("XDG_RUNTIME_DIR", home.file("runtime"));
    createDirectories(home.file("runtime"));
    // A folder given by XDG_RUNTIME_DIR is returned as it is, with no subfolder named after the
    // program.
    EXPECT_EQ(LocalSocket::userRuntimeFolder("dorvale-test"), home.file("runtime"));

    home.setEnv("XDG_RUNTIME_DIR", std::nullopt);
    home.setEnv("TMPDIR", home.file("tmp"));
    createDirectories(home.file("tmp"));
    // The user id is part of the name, so users who share one temporary folder get different
    // folders: id 1000 gives tmp/dorvale-test-1000.
    const std::string own = home.file("tmp/dorvale-test-" + std::to_string(::getuid()));
    EXPECT_EQ(LocalSocket::userRuntimeFolder("dorvale-test"), own);
    struct stat status {};
    // The test never made this folder, so its presence shows that the call above did.
    ASSERT_EQ(::stat(own.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    ::chmod(own.c_str(), 0777);  // opened to others: no longer trusted
    EXPECT_EQ(LocalSocket::userRuntimeFolder("dorvale-test"), std::nullopt);
}

TEST(LocalSocketTest, RuntimeFolderIsAbsentWhenTheTemporaryFolderIsGone)
{
    TempHome home;
    home.setEnv("XDG_RUNTIME_DIR", std::nullopt);
    home.setEnv("TMPDIR", home.file("gone"));
    EXPECT_EQ(LocalSocket::userRuntimeFolder("dorvale-test"), std::nullopt);
    // The missing temporary folder must not be created as a side effect of asking.
    EXPECT_FALSE(pathExists(home.file("gone")));
}

// Without XDG_RUNTIME_DIR the socket folder is made in the temporary folder only where no
// one else can move our names (root's sticky folder outside the home, or the user's own
// closed folder): elsewhere another user could put a folder of theirs in its place and
// hear what is sent, so none is made there and the caller goes on without one.
TEST(LocalSocketTest, RuntimeFolderIsMadeOnlyWhereOthersCannotMoveOurNames)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a folder to another user or to a group";
    }
    constexpr uid_t otherUser = 4242;
    constexpr gid_t sharedGroup = 4243;
    TempHome home;
    home.setEnv("XDG_RUNTIME_DIR", std::nullopt);
    // Appended to the home's path without a slash, so this is a sibling of the home and not a
    // folder in it. It therefore needs its own removal at the end.
    const std::string outside = home.path() + " outside";  // beside the home
    // Each case is one temporary folder, and taken says whether a socket folder may be made in it.
    // The sticky bit stops other users from renaming entries, but not the folder's owner: 01777 is
    // accepted from root and refused when user 4242 owns it.
    const struct {
        const char* name;
        mode_t mode;
        bool outsideHome;
        uid_t owner;
        gid_t group;
        bool taken;
    } cases[] = {
        {"root's sticky outside the home", 01777, true, 0, 0, true},
        {"ours closed", 0700, false, 0, 0, true},
        {"open to all", 0777, false, 0, 0, false},
        {"shared with a group", 02775, false, 0, sharedGroup, false},
        {"sticky, another user's", 01777, true, otherUser, otherUser, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const std::string temporary = (testCase.outsideHome ? outside : home.path()) + "/" + testCase.name;
        createDirectories(temporary);
        ASSERT_EQ(::chown(temporary.c_str(), testCase.owner, testCase.group), 0);
        // Set separately because chmod() applies the exact mode, while a mode given at creation is
        // cut down by the umask.
        ASSERT_EQ(::chmod(temporary.c_str(), testCase.mode), 0);
        home.setEnv("TMPDIR", temporary);
        const std::string own = temporary + "/dorvale-test-" + std::to_string(::getuid());

        const std::optional<std::string> folder = LocalSocket::userRuntimeFolder("dorvale-test");
        if (testCase.taken) {
            EXPECT_EQ(folder, own);
            struct stat status {};
            // lstat() looks at the entry itself, so a link standing at this name would not pass
            // for the folder it leads to.
            ASSERT_EQ(::lstat(own.c_str(), &status), 0);
            // The wider mask also covers the set-id and sticky bits, so 0700 has to be the whole
            // mode.
            EXPECT_EQ(status.st_mode & 07777, 0700u);
        } else {
            EXPECT_EQ(folder, std::nullopt);
            EXPECT_FALSE(fileExists(own)) << "made in a folder where others can move it";
        }
    }
    std::filesystem::remove_all(outside);
}
