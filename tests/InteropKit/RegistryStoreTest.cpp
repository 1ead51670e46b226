/*
 * Exercises the shared registry file through load, upsert, save and the exclusive lock. Many tests
 * write a registry by hand under a temporary home, call the store and read the file back as raw
 * JSON, because the typed Registry leaves out members it cannot read and root keys it does not
 * know. Upsert edits the JSON on disk and so keeps such content, while save replaces the file with
 * the typed value. Locking has to work between threads and between processes, so the last tests
 * use both threads and a forked child or a separately held file lock.
 */
#include "InteropKit/RegistryStore.h"

#include "InteropKit/RegistryStoreError.h"

#include "TempHome.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Json.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace InteropKit;
namespace fs = std::filesystem;

namespace {

const PlatformKit::TimePoint stamp = PlatformKit::fromUnixSeconds(1780000000);  // 2026-05-28T20:26:40Z

// The name becomes the key under apps, and cli decides which older members an upsert displaces.
Capabilities manifest(const std::string& name, const std::string& cli, std::vector<Capabilities::Command> commands = {})
{
    Capabilities caps;
    caps.name = name;
    caps.version = "1.0";
    caps.cli = cli;
    caps.commands = std::move(commands);
    return caps;
}

nlohmann::json fileJson(const std::string& path)
{
    // The result of readFile is dereferenced unchecked, so the file must already exist.
    return PlatformKit::parseJson(*PlatformKit::readFile(path));
}

// An upsert compares members by the existing file their cli leads to, so a test about displaced or
// surviving members needs real files.
std::string executable(const TestSupport::TempHome& home, const std::string& name)
{
    const std::string path = home.file("bin/" + name);
    TestSupport::writeTestFile(path, "#!/bin/sh\n", 0755);
    return path;
}

class RegistryStoreTest : public ::testing::Test {
protected:
    // The order of these members matters: path asks home for its location and store is built from
    // path, and members are initialised from top to bottom.
    TestSupport::TempHome home;
    std::string path = home.file(".quorvel/registry.json");
    RegistryStore store{path};
};

}  // namespace

TEST_F(RegistryStoreTest, DefaultsToTheQuorvelFolderOfHome)
{
    // The fixture's temporary home is in place before this default store is made, so its path
    // lands there and not in the real home folder.
    EXPECT_EQ(RegistryStore().fileURL(), home.file(".quorvel/registry.json"));
    EXPECT_EQ(RegistryStore(std::string("/x/r.json")).fileURL(), "/x/r.json");
}

TEST_F(RegistryStoreTest, UpsertIntoAMissingFileCreatesFolderLockAndOneMember)
{
    // A missing file loads as an empty registry, whereas a file that exists but is empty is a
    // parse error.
    EXPECT_EQ(store.load(), Registry{});
    const std::string cli = executable(home, "alpha");
    const Registry registry = store.upsert(manifest("alpha", cli), stamp);

    EXPECT_TRUE(PlatformKit::fileExists(path + ".lock"));
    const nlohmann::json json = fileJson(path);
    ASSERT_EQ(json["apps"].size(), 1u);
    EXPECT_EQ(json["updatedAt"], "2026-05-28T20:26:40Z");
    EXPECT_EQ(json["apps"]["alpha"]["cli"], cli);
    // The manifest sets no health command; it is filled in from the cli path followed by "
    // capabilities".
    EXPECT_EQ(json["apps"]["alpha"]["health"]["command"], cli + " capabilities");
    // Sorted keys and escaped slashes, as other tools write it.
    const std::string text = *PlatformKit::readFile(path);
    EXPECT_LT(text.find("\"apps\""), text.find("\"updatedAt\""));
    EXPECT_NE(text.find("\\/"), std::string::npos);

    EXPECT_EQ(registry.updatedAt, "2026-05-28T20:26:40Z");
    ASSERT_EQ(registry.apps.count("alpha"), 1u);
    // What upsert returns must equal what a separate load reads from the file it wrote.
    EXPECT_EQ(registry, store.load());
}

TEST_F(RegistryStoreTest, ReplacesAMemberWholeAndKeepsOthersAndUnknownRootKeys)
{
    const std::string alpha = executable(home, "alpha");
    TestSupport::writeTestFile(path, R"({"apps":{"alpha":{"name":"alpha","version":"0","cli":"x","extra":1},
        "beta":{"name":"beta","version":"2","cli":"y","custom":"kept"}},"updatedAt":"","owner":{"team":"ops"}})");

    const Registry registry = store.upsert(manifest("alpha", alpha), stamp);
    nlohmann::json json = fileJson(path);
    // The old member is replaced rather than merged, so a key the new manifest lacks does not
    // linger.
    EXPECT_FALSE(json["apps"]["alpha"].contains("extra"));
    EXPECT_EQ(json["apps"]["alpha"]["version"], "1.0");
    EXPECT_EQ(json["apps"]["beta"]["custom"], "kept");
    EXPECT_EQ(json["owner"]["team"], "ops");
    EXPECT_EQ(registry.apps.size(), 2u);

    store.upsert(manifest("gamma", executable(home, "gamma")), stamp);
    EXPECT_EQ(fileJson(path)["owner"]["team"], "ops");

    // save writes the registry as given: the unknown key goes, updatedAt stays.
    Registry saved = store.load();
    saved.updatedAt = "2020-01-01T00:00:00Z";
    store.save(saved);
    json = fileJson(path);
    EXPECT_FALSE(json.contains("owner"));
    EXPECT_EQ(json["updatedAt"], "2020-01-01T00:00:00Z");
    EXPECT_EQ(store.load(), saved);
}

TEST_F(RegistryStoreTest, DropsOnlyMembersWhoseCliLeadsToTheSameExistingFile)
{
    const std::string real = executable(home, "tool");
    fs::create_symlink(real, home.file("bin/tool-link"));
    const std::string missing = home.file("bin/nowhere");
    // The upsert of the real tool displaces viaLink because the link leads to the same file. A
    // member with no cli, an empty one, a number or a path to nothing leads to no file that could
    // be compared, so it stays.
    const nlohmann::json apps = {
        {"viaLink", {{"name", "viaLink"}, {"version", "1"}, {"cli", home.file("bin/tool-link")}}},
        {"other", {{"name", "other"}, {"version", "1"}, {"cli", executable(home, "other")}}},
        {"noCli", {{"name", "noCli"}, {"version", "1"}}},
        {"emptyCli", {{"name", "emptyCli"}, {"version", "1"}, {"cli", ""}}},
        {"numberCli", {{"name", "numberCli"}, {"version", "1"}, {"cli", 7}}},
        {"missingToo", {{"name", "missingToo"}, {"version", "1"}, {"cli", missing}}},
    };
    TestSupport::writeTestFile(path, nlohmann::json{{"apps", apps}, {"updatedAt", ""}}.dump());

    store.upsert(manifest("renamed", real), stamp);
    nlohmann::json json = fileJson(path);
    EXPECT_FALSE(json["apps"].contains("viaLink"));
    for (const char* kept : {"renamed", "other", "noCli", "emptyCli", "numberCli", "missingToo"}) {
        SCOPED_TRACE(kept);
        EXPECT_TRUE(json["apps"].contains(kept));
    }

    // A command path that does not exist removes nothing, not even an equal path.
    store.upsert(manifest("ghost", missing), stamp);
    json = fileJson(path);
    EXPECT_TRUE(json["apps"].contains("missingToo"));
    EXPECT_TRUE(json["apps"].contains("ghost"));
}

TEST_F(RegistryStoreTest, MalformedMemberIsSkippedByLoadAndKeptByUpsert)
{
    // The member broken has nothing but a name, scalar is no object and updatedAt is a number.
    // Load skips the first two and reads the last as an empty string, without failing.
    TestSupport::writeTestFile(path, R"({"apps":{"broken":{"name":"broken"},"scalar":3,
        "good":{"name":"good","version":"1","cli":"/bin/true"}},"updatedAt":5})");
    const Registry loaded = store.load();
    EXPECT_EQ(loaded.apps.size(), 1u);
    EXPECT_EQ(loaded.apps.count("good"), 1u);
    EXPECT_EQ(loaded.updatedAt, "");

    const Registry upserted = store.upsert(manifest("alpha", executable(home, "alpha")), stamp);
    const nlohmann::json json = fileJson(path);
    EXPECT_EQ(json["apps"]["broken"], nlohmann::json({{"name", "broken"}}));
    EXPECT_EQ(json["apps"]["scalar"], 3);
    // The file now holds four members, broken, scalar, good and alpha, but the returned registry
    // has just the two that can be read.
    EXPECT_EQ(upserted.apps.size(), 2u);
    EXPECT_EQ(upserted.apps.count("broken"), 0u);
}

TEST_F(RegistryStoreTest, BrokenFilesFailLoadAndUpsertWithoutWriting)
{
    struct Case {
        std::string text;
        std::string message;  // empty: any parse error
    };
    // The third text, a bare JSON string, is well formed and still refused; only the array case
    // pins the message.
    const std::vector<Case> cases = {
        {"", ""}, {"{\"apps\":", ""}, {"\"text\"", ""}, {"[1,2]", "registry root must be a JSON object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TestSupport::writeTestFile(path, c.text);
        // Both calls must leave the bytes alone: an upsert that took a broken file for an empty
        // registry would wipe out every other tool's entry.
        for (const bool upsert : {false, true}) {
            try {
                if (upsert) {
                    (void)store.upsert(manifest("alpha", "/bin/true"), stamp);
                } else {
                    (void)store.load();
                }
                ADD_FAILURE() << "no error";
            } catch (const PlatformKit::JsonDecodeError& error) {
                if (!c.message.empty()) {
                    EXPECT_EQ(std::string(error.what()), c.message);
                }
            }
            EXPECT_EQ(*PlatformKit::readFile(path), c.text);
        }
    }
}

TEST_F(RegistryStoreTest, ConcurrentUpsertsFromThreadsAndProcessesKeepEveryTool)
{
    constexpr int perWriter = 12;
    // Each writer opens a store of its own, so the writers are coordinated by the locking behind
    // the path and not by a shared object. The empty cli keeps the entries from displacing one
    // another.
    const auto writer = [this](const std::string& prefix) {
        RegistryStore own(path);
        for (int i = 0; i < perWriter; ++i) {
            (void)own.upsert(manifest(prefix + std::to_string(i), ""), stamp);
        }
    };
    // The fork comes before the threads start. A child receives only the calling thread, so a
    // mutex held by another thread at that moment would stay locked in it for good.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must not return into the test runner, which would carry on with a second copy of
    // the run. It therefore catches everything and reports through its exit status.
    if (child == 0) {
        int status = 0;
        try {
            writer("proc");
        } catch (...) {
            status = 1;
        }
        ::_exit(status);
    }
    std::thread first(writer, "one");
    std::thread second(writer, "two");
    first.join();
    second.join();
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const Registry registry = store.load();
    // Three writers with 12 tools each make 36 entries; two upserts that read the same state
    // before writing would lose one.
    EXPECT_EQ(registry.apps.size(), 3u * perWriter);
}

TEST_F(RegistryStoreTest, LockWaitsAreBoundedThenFailWithTheLockPath)
{
    RegistryStore impatient(path, std::chrono::milliseconds(150));
    const std::string lockPath = path + ".lock";
    {
        // Another process's flock (a separate open file description acts the same).
        PlatformKit::FileLock held(lockPath, PlatformKit::FileLock::Mode::exclusive);
        try {
            (void)impatient.upsert(manifest("alpha", "/bin/true"), stamp);
            ADD_FAILURE() << "no error";
        } catch (const RegistryStoreError& error) {
            EXPECT_EQ(error, RegistryStoreError::lockFailed(lockPath));
            EXPECT_EQ(std::string(error.what()), "registry lock failed: " + lockPath);
        }
    }
    // A thread of this process holding the lock: the mutex wait is bounded too.
    std::atomic<bool> holding = false;
    std::atomic<bool> release = false;
    std::thread holder([&] {
        store.withExclusiveLock([&] {
            holding = true;
            while (!release) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    });
    while (!holding) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    bool ran = false;
    EXPECT_THROW(impatient.withExclusiveLock([&] { ran = true; }), RegistryStoreError);
    // Failing to get the lock must also mean that the callback was not run without it.
    EXPECT_FALSE(ran);
    release = true;
    holder.join();
    // Once released, the lock can be had again by the store that gave up, and the callback's
    // result is passed through.
    EXPECT_EQ(impatient.withExclusiveLock([] { return 42; }), 42);
    // Taking the lock writes no registry, and the upsert that failed earlier left none behind
    // either.
    EXPECT_FALSE(PlatformKit::fileExists(path));
}
