/*
 * Tests a settings store in which each save is checked against the revision on disk while a lock
 * file is held. A save goes through only if the caller's revision matches the stored one; it then
 * raises the revision by one in the file and in the caller's value. The tests cover conflicts,
 * unreadable files, the callbacks around a write, the largest revision, the limited wait for the
 * lock, and two processes saving at once.
 */
#include "AppPathsKit/LockedRevisionJSONStore.h"

#include "StoredRecords.h"

#include "CommandKit/CommandKitSync.h"

#include "PlatformKit/FileSystem.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <sys/stat.h>

using namespace AppPathsKit;
using AppPathsKitTest::Settings;
using Kind = LockedJSONStoreError::Kind;
using TestSupport::TempHome;
using TestSupport::writeTestFile;

namespace {

std::string storedText(const std::string& path)
{
    return PlatformKit::readFile(path).value_or("");
}

// Each call of store() builds a new store on the same path, so whatever passes between two calls
// in a test has gone through the file.
class LockedRevisionJSONStoreTest : public ::testing::Test {
protected:
    LockedRevisionJSONStore<Settings> store() const
    {
        // The default starts at revision 5, so a first save is expected to give 6. The 300 ms
        // limit the wait for the lock.
        return {m_path, [] { return Settings{5, 0, "light"}; }, std::chrono::milliseconds(300)};
    }

    // Returns the store's error so that its kind and message can be compared. Exceptions of other
    // types pass through and fail the test; the value returned after ADD_FAILURE only satisfies
    // the return type.
    template <typename Body>
    static LockedJSONStoreError caught(Body body)
    {
        try {
            body();
        } catch (const LockedJSONStoreError& error) {
            return error;
        }
        ADD_FAILURE() << "no LockedJSONStoreError";
        return LockedJSONStoreError::lockFailed();
    }

    // The order of these members matters: the folder is derived from the home and the path from
    // the folder, and members are initialized in the order of declaration.
    TempHome m_home;
    std::string m_folder = m_home.file("settings/app");
    std::string m_path = m_folder + "/settings.json";
};

}  // namespace

TEST_F(LockedRevisionJSONStoreTest, LoadOfAMissingFileMakesOnlyTheFolderAndLockFile)
{
    // The default is returned but not saved, so settings.json must be missing from the listing
    // below.
    EXPECT_EQ(store().load(), (Settings{5, 0, "light"}));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"settings.json.lock"});
    struct stat info{};
    ASSERT_EQ(::stat((m_path + ".lock").c_str(), &info), 0);
    // The mask drops the file type bits; what remains is read and write for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600U);
    EXPECT_EQ(info.st_size, 0);
}

TEST_F(LockedRevisionJSONStoreTest, SecondSaveFromTheSameRevisionConflicts)
{
    Settings first = store().load();
    // Both copies are taken at revision 5, so whichever is saved second is out of date.
    Settings second = store().load();
    first.theme = "dark";
    second.theme = "blue";

    store().save(first);
    EXPECT_EQ(first.revision, 6U);
    EXPECT_EQ(store().load(), (Settings{6, 0, "dark"}));

    bool called = false;
    // The disk is at revision 6 while this copy still says 5. The save has to stop before running
    // any of the three callbacks and leave the caller's revision alone.
    const auto error = caught([&] { store().save(second, [&] { called = true; }, [&] { called = true; }, [&] { called = true; }); });
    EXPECT_EQ(error, LockedJSONStoreError::conflict(5, 6));
    EXPECT_EQ(error.kind(), Kind::conflict);
    EXPECT_STREQ(error.what(), "다른 프로세스가 설정을 변경했습니다(revision 5 → 6). 다시 불러온 뒤 재시도하세요.");
    EXPECT_FALSE(called);
    EXPECT_EQ(second.revision, 5U);
    EXPECT_EQ(store().load().theme, "dark");
}

TEST_F(LockedRevisionJSONStoreTest, UnreadableFileFailsLoadAndSaveAndStaysUntouched)
{
    // The second text is valid JSON, but its revision of -1 does not fit the unsigned field, so it
    // is refused like broken text.
    for (const std::string& bad : {std::string("not json {"), std::string(R"({"revision": -1, "counter": 0, "theme": "x"})")}) {
        SCOPED_TRACE(bad);
        writeTestFile(m_path, bad);
        const auto loadError = caught([&] { (void)store().load(); });
        EXPECT_EQ(loadError.kind(), Kind::unreadable);
        EXPECT_TRUE(std::string(loadError.what()).starts_with("설정 파일을 읽을 수 없습니다. 원본을 보존했습니다: "));

        // Revision 5 would match the default for a missing file, so this save would go through if
        // an unreadable file were treated as absent.
        Settings value{5, 1, "dark"};
        EXPECT_EQ(caught([&] { store().save(value); }).kind(), Kind::unreadable);
        EXPECT_EQ(storedText(m_path), bad);
        EXPECT_EQ(value.revision, 5U);
    }
}

TEST_F(LockedRevisionJSONStoreTest, CallbacksFollowTheWrite)
{
    Settings value = store().load();
    // With no file yet, the value's revision is compared with the default's, and 5 matches 5.
    store().save(value);  // revision 6 on disk

    std::vector<std::string> calls;
    value.counter = 99;
    // An exception from the first callback runs the rollback, skips the last callback and reaches
    // the caller unchanged.
    EXPECT_THROW(store().save(
                     value, [&] { calls.push_back("before"); throw std::runtime_error("veto"); },
                     [&] { calls.push_back("rollback"); }, [&] { calls.push_back("after"); }),
                 std::runtime_error);
    EXPECT_EQ(calls, (std::vector<std::string>{"before", "rollback"}));
    EXPECT_EQ(value.revision, 6U);
    // The counter is 0 and not 99, so nothing of the vetoed save is left on disk.
    EXPECT_EQ(store().load(), (Settings{6, 0, "light"}));

    calls.clear();
    store().save(value, [&] { calls.push_back("before"); }, [&] { calls.push_back("rollback"); },
                 [&] {
                     // The lock is still held here: look at the file itself.
                     calls.push_back("after:" + PlatformKit::parseJson(storedText(m_path)).at("revision").dump());
                 });
    // The last callback already finds revision 7 in the file, so it runs after the write, and the
    // rollback is not called on success.
    EXPECT_EQ(calls, (std::vector<std::string>{"before", "after:7"}));
    EXPECT_EQ(value.revision, 7U);
}

TEST_F(LockedRevisionJSONStoreTest, SaveAtTheLargestRevisionFailsWithoutWriting)
{
    constexpr auto largest = std::numeric_limits<std::uint64_t>::max();
    // This revision is the largest 64-bit unsigned number; adding one would wrap around to 0, so
    // the save must be refused.
    writeTestFile(m_path, R"({"counter" : 1, "revision" : 18446744073709551615, "theme" : "x"})");
    const std::string before = storedText(m_path);
    Settings value = store().load();
    ASSERT_EQ(value.revision, largest);
    bool called = false;
    const auto error = caught([&] { store().save(value, [&] { called = true; }, [&] { called = true; }, [&] { called = true; }); });
    EXPECT_EQ(error.kind(), Kind::revisionExhausted);
    EXPECT_FALSE(called);
    EXPECT_EQ(storedText(m_path), before);
    EXPECT_EQ(value.revision, largest);
}

TEST_F(LockedRevisionJSONStoreTest, WaitsForTheLockOnlySoLong)
{
    // Holds the store's own lock file from within the test process, so every load and save below
    // has to wait until its time runs out.
    const PlatformKit::FileLock held(m_path + ".lock", PlatformKit::FileLock::Mode::exclusive);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(caught([&] { (void)store().load(); }), LockedJSONStoreError::lockFailed());
    EXPECT_STREQ(LockedJSONStoreError::lockFailed().what(), "설정 파일 잠금을 얻지 못했습니다.");
    const auto waited = std::chrono::steady_clock::now() - start;
    // The lower bound sits a little under the 300 ms limit to allow for timing differences; the
    // upper one catches a wait that goes on far too long.
    EXPECT_GE(waited, std::chrono::milliseconds(250));
    EXPECT_LT(waited, std::chrono::seconds(5));
    Settings value{5, 0, "light"};
    EXPECT_EQ(caught([&] { store().save(value); }).kind(), Kind::lockFailed);
    // Neither the load nor the save may create the settings file without the lock.
    EXPECT_FALSE(std::filesystem::exists(m_path));
}

TEST_F(LockedRevisionJSONStoreTest, TwoProcessesRacingLoseNoSave)
{
    const std::vector<std::string> arguments{m_path, "200"};
    // Both processes are started before either is waited for, so that their saves can overlap.
    CommandKit::RunningProcess first = CommandKit::CommandKitSync::spawn(LOCKED_STORE_PROBE_PATH, arguments);
    CommandKit::RunningProcess second = CommandKit::CommandKitSync::spawn(LOCKED_STORE_PROBE_PATH, arguments);
    EXPECT_EQ(first.waitUntilExit(), 0);
    EXPECT_EQ(second.waitUntilExit(), 0);
    const Settings settings = store().load();
    // Two processes with 200 each make 400; a save that overwrote the other process's change would
    // leave the counter lower.
    EXPECT_EQ(settings.counter, 400);
    EXPECT_EQ(settings.revision, 400U);  // one per save from the probes' default 0
}
