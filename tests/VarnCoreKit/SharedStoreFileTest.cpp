/*
 * Runs a change through each of three stores while its file cannot be read, and checks that the
 * change fails and leaves the file alone. Every store is paired with every way of blocking the
 * read, and each pair starts in an emptied support folder. The error has to name the file, and
 * afterwards the file's type, permissions, content and neighbours are compared with what was there
 * before.
 */
#include "VarnCoreKit/FolderStore.h"
#include "VarnCoreKit/InstallationStore.h"
#include "VarnCoreKit/Ledger.h"

#include "TempHome.h"

#include "PlatformKit/Dates.h"
#include "PlatformKit/FileSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace VarnCoreKit;
namespace fs = std::filesystem;

namespace {

// The store files that both programs rewrite: a change re-reads the file first, and a
// file it cannot read must survive the change as it was.
TEST(SharedStoreFileTest, FileThatCannotBeReadIsNeverWrittenOver)
{
    TestSupport::TempHome home;
    fs::create_directories(home.file("Apps"));
    const std::string support = home.file("Library/Application Support/Varn");

    // One store file and an ordinary change to it, made through the store's own interface.
    struct Store {
        std::string fileName;
        std::function<void(const std::string& file)> write;
    };
    const std::vector<Store> stores = {
        {"folders.json", [&](const std::string& file) { (void)FolderStore(file).add("Apps", home.file("Apps")); }},
        {"installations.json",
         [](const std::string& file) {
             InstallationStore(file).record(Installation{.folderId = "F", .productId = 7, .slug = "7-tool", .name = "Tool"});
         }},
        {"ledger.json",
         [](const std::string& file) {
             Ledger(file).record(InstalledProduct{7, "Tool", std::nullopt, PlatformKit::fromUnixSeconds(1000), 70});
         }},
    };
    // A way to make the file unreadable; applies is false where the current user could read it
    // anyway.
    struct Blocker {
        std::string name;
        std::function<void(const std::string& file)> make;
        bool applies;
    };
    const std::vector<Blocker> blockers = {
        // Reading /proc/self/mem at its start fails with EIO, for root as well.
        {"input/output error", [](const std::string& file) { fs::create_symlink("/proc/self/mem", file); }, true},
        {"no read permission",
         [](const std::string& file) {
             // Mode 0200 leaves the owner the right to write, so a store that skipped the read
             // could really overwrite the file.
             TestSupport::writeTestFile(file, "[]", 0644);
             ::chmod(file.c_str(), 0200);
         },
         ::geteuid() != 0},  // root reads it all the same
    };

    for (const Store& store : stores) {
        for (const Blocker& blocker : blockers) {
            SCOPED_TRACE(store.fileName + " / " + blocker.name);
            if (!blocker.applies) {
                continue;
            }
            // Emptied for each pair, so that files left by the previous one do not show up in the
            // listing below.
            fs::remove_all(support);
            fs::create_directories(support);
            const std::string file = support + "/" + store.fileName;
            blocker.make(file);
            // Looks at the link itself and not its target; otherwise a link replaced by a plain
            // file could go unnoticed.
            const auto before = fs::symlink_status(file);

            testing::internal::CaptureStderr();
            try {
                store.write(file);
                // Does not end the test, so the checks on the file below still run and show what
                // the write did.
                ADD_FAILURE() << "wrote over a file it could not read";
            } catch (const PlatformKit::FileError& error) {
                const std::string message = error.what();
                EXPECT_NE(message.find(file), std::string::npos) << message;
                EXPECT_NE(message.find("cannot be read"), std::string::npos) << message;
            }
            (void)testing::internal::GetCapturedStderr();

            // Still the very same file: not replaced, and nothing copied aside.
            const auto after = fs::symlink_status(file);
            EXPECT_EQ(after.type(), before.type());
            EXPECT_EQ(after.permissions(), before.permissions());
            // The link is checked by its target, since its content cannot be read. The plain file
            // first gets its read permission back, which has to wait until the permissions have
            // been compared.
            if (fs::is_symlink(file)) {
                EXPECT_EQ(fs::read_symlink(file), "/proc/self/mem");
            } else {
                ::chmod(file.c_str(), 0644);
                EXPECT_EQ(PlatformKit::readFile(file), "[]");
            }
            std::vector<std::string> entries;
            for (const auto& entry : fs::directory_iterator(support)) {
                entries.push_back(entry.path().filename().string());
            }
            // The lock file beside the store may stay; any other extra entry, such as a backup or
            // a temporary copy, fails the comparison.
            std::erase(entries, store.fileName + ".lock");
            EXPECT_EQ(entries, std::vector<std::string>{store.fileName});
        }
    }
}

}  // namespace
