/*
 * Checks how an uninstall changes the disk and the installation store together, on a real
 * directory tree below a temporary home. A test lays out product directories, puts records into
 * the store, calls uninstall, and then compares the tree, the store's memory and the JSON file.
 * Records come in by two ways: through store->record, or through the file for slugs that the store
 * would refuse. The failing cases check that directory and record stay together, and the last test
 * checks which leftovers of interrupted installs go along with a removal.
 */
#include "VarnCoreKit/InstallationManager.h"

#include "VarnCoreKit/HeldArchive.h"

#include "VarnCoreKit/DownloadError.h"
#include "VarnCoreKit/JSONStores.h"

#include "FixtureFolders.h"
#include "ImmutableItem.h"
#include "TempHome.h"
#include "ZipFixture.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/UniqueFd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

using namespace VarnCoreKit;
using ImmutableFolder = TestSupport::ImmutableItem;
using TestSupport::treeSnapshot;
namespace fs = std::filesystem;

namespace {

// home comes first because the paths in file and folder are taken from it, and file precedes store
// because the store is built from it: members are initialised in the order of their declaration.
class InstallationManagerTest : public ::testing::Test {
protected:
    TestSupport::TempHome home;
    std::string file = home.file("Library/Application Support/Varn/installations.json");
    Folder folder{.id = folderA, .name = "Apps", .path = home.file("disk/Apps")};
    // Optional so that recordInFile can replace the store by one freshly loaded from the file.
    std::optional<InstallationStore> store{std::in_place, file};

    void uninstall(std::int64_t productId) { InstallationManager(*store).remove(folder, productId); }

    // Leaves the other fields at their defaults, so two calls with the same arguments give equal
    // records and a test can build its expected value anew.
    Installation recordWithSlug(std::int64_t productId, std::string slug)
    {
        return Installation{.folderId = folderA, .productId = productId, .slug = std::move(slug), .name = "Tool"};
    }

    /// Puts the installation into the file (as a hand edit or another program would) and
    /// loads the store from it.
    void recordInFile(const Installation& installation)
    {
        JSONStores::persist(file, PlatformKit::encodeJsonArray(std::vector<Installation>{installation}));
        // emplace destroys the old store first, so the new one starts from the file just written,
        // not from earlier records in memory.
        store.emplace(file);
    }

    // Reads the file anew instead of asking the store, which shows whether a change was really
    // saved. A load without a value becomes an empty list, so an empty result alone does not prove
    // that the file exists.
    [[nodiscard]] std::vector<Installation> onDisk() const
    {
        return JSONStores::load<std::vector<Installation>>(file).value_or(std::vector<Installation>{});
    }
};

TEST_F(InstallationManagerTest, RemovesTheDirectoryAndTheRecord)
{
    TestSupport::writeTestFile(home.file("disk/Apps/7-tool/Tool.app/bin"), "x");
    TestSupport::writeTestFile(home.file("disk/Apps/8-other/keep"), "y");
    // A read-only folder inside the tree must not stop the removal.
    fs::create_directories(home.file("disk/Apps/7-tool/locked/inner"));
    TestSupport::writeTestFile(home.file("disk/Apps/7-tool/locked/inner/f"), "z");
    // Without write permission on locked, an ordinary user cannot unlink its entry inner, so the
    // removal has to get past this mode before it can empty the tree.
    fs::permissions(home.file("disk/Apps/7-tool/locked"), fs::perms::owner_read | fs::perms::owner_exec);
    store->record(recordWithSlug(7, "7-tool"));
    store->record(recordWithSlug(8, "8-other"));

    uninstall(7);
    EXPECT_FALSE(fs::exists(home.file("disk/Apps/7-tool")));
    EXPECT_EQ(store->installation(folderA, 7), std::nullopt);
    EXPECT_EQ(onDisk(), std::vector<Installation>{recordWithSlug(8, "8-other")});
    EXPECT_EQ(treeSnapshot(home.file("disk/Apps")), "8-other=dir\n8-other/keep=file:y\n");
}

TEST_F(InstallationManagerTest, MissingDirectoryOrRecordIsNoError)
{
    store->record(recordWithSlug(7, "7-tool"));  // its directory was deleted by hand
    uninstall(7);
    EXPECT_TRUE(store->all().empty());

    // Without a record there is no slug that leads to a directory, so 9-never stays although its
    // name begins with the product's number.
    TestSupport::writeTestFile(home.file("disk/Apps/9-never/file"), "x");
    fs::remove(file);
    uninstall(9);  // never installed here
    EXPECT_TRUE(fs::exists(home.file("disk/Apps/9-never/file"))) << "nothing on disk changes";
    EXPECT_TRUE(fs::exists(file)) << "the record removal still rewrites the file";
}

TEST_F(InstallationManagerTest, NeverDeletesTheFolderOrAnythingOutsideIt)
{
    TestSupport::writeTestFile(home.file("disk/Apps/other-product/file"), "mine");
    TestSupport::writeTestFile(home.file("disk/outside/file"), "theirs");
    TestSupport::writeTestFile(home.file("disk/Apps-sibling/file"), "theirs");
    const std::string before = treeSnapshot(home.file("disk"));

    // Joined to disk/Apps, the empty slug and "." mean the folder itself, ".." and "a/../.." its
    // parent disk, and "../outside" a sibling. An absolute slug would replace the folder
    // altogether under the join rule of fs::path.
    for (const std::string& slug : {std::string(), std::string("."), std::string(".."), std::string("../outside"),
                                    std::string("a/../.."), std::string("/"), home.file("disk/outside")}) {
        SCOPED_TRACE(slug);
        // store->record throws for slugs of this kind, so they have to come in through the file,
        // and the refusal is left to the uninstall.
        recordInFile(recordWithSlug(7, slug));
        EXPECT_THROW(uninstall(7), DownloadError);
        EXPECT_TRUE(store->installation(folderA, 7).has_value()) << "the record stays";
        EXPECT_EQ(treeSnapshot(home.file("disk")), before);
    }

    // A link in the product's place goes; what it points to stays.
    fs::create_directory_symlink(home.file("disk/outside"), home.file("disk/Apps/7-link"));
    recordInFile(recordWithSlug(7, "7-link"));
    uninstall(7);
    // exists on the path alone would follow the link; symlink_status looks at the link itself and
    // would notice it even if its target were gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(home.file("disk/Apps/7-link"))));
    EXPECT_EQ(PlatformKit::readFile(home.file("disk/outside/file")), "theirs");
}

// Removing a tree with read-only folders means getting past their modes, and that must not reach
// through a link. When the link cannot be unlinked, the folder behind it has to keep its mode.
TEST_F(InstallationManagerTest, FailedLinkRemovalLeavesWhatItPointsToAlone)
{
    const std::string locked = home.file("disk/outside/locked");
    const fs::perms mode = fs::perms::owner_read | fs::perms::owner_exec;
    fs::create_directories(locked);
    fs::permissions(locked, mode);
    TestSupport::writeTestFile(home.file("disk/Apps/keep"), "x");
    fs::create_directory_symlink(home.file("disk/outside"), home.file("disk/Apps/7-link"));
    recordInFile(recordWithSlug(7, "7-link"));
    {
        // Unlinking 7-link changes the entries of its parent, so freezing the parent makes that
        // step fail while the link's target stays changeable.
        const ImmutableFolder frozen(home.file("disk/Apps"));
        if (!frozen.isSet()) {
            GTEST_SKIP() << "the file system cannot make a folder immutable here";
        }
        EXPECT_THROW(uninstall(7), PlatformKit::FileError);
    }
    EXPECT_EQ(fs::status(locked).permissions() & fs::perms::all, mode);
    EXPECT_TRUE(store->installation(folderA, 7).has_value());
}

// Directory and record must go together: if saving the store fails, the directory has to be back
// under its old name, or the kept record would point to nothing.
TEST_F(InstallationManagerTest, FailedRecordRemovalPutsTheDirectoryBack)
{
    TestSupport::writeTestFile(home.file("disk/Apps/7-tool/f"), "x");
    TestSupport::writeTestFile(home.file("disk/Apps/7-tool/sub/g"), "y");
    const std::string before = TestSupport::treeSnapshot(home.file("disk/Apps"));
    store->record(recordWithSlug(7, "7-tool"));
    // The store file turns into a folder: it can be locked but no longer written.
    fs::remove(file);
    fs::create_directories(file);

    EXPECT_THROW(uninstall(7), PlatformKit::FileError);
    EXPECT_EQ(TestSupport::treeSnapshot(home.file("disk/Apps")), before) << "the tree is back where the record says";
    EXPECT_TRUE(store->installation(folderA, 7).has_value()) << "kept in memory as it is kept in the file";

    // Once the store can be written again, the removal goes through and leaves nothing.
    fs::remove_all(file);
    // The file is gone at this point, so the record to remove comes from the store's memory, which
    // the failed attempt must have left intact.
    uninstall(7);
    EXPECT_EQ(store->installation(folderA, 7), std::nullopt);
    // is_empty counts hidden entries too, so a directory set aside under a dotted name would fail
    // this check.
    EXPECT_TRUE(fs::is_empty(home.file("disk/Apps")));
}

TEST_F(InstallationManagerTest, SweepsOnlyThisDestinationsLeftoversByExactName)
{
    const std::string apps = home.file("disk/Apps");
    const std::string tmp = home.file("tmp");
    const std::string support = home.file("Library/Application Support/Varn");
    home.setEnv("TMPDIR", tmp);
    const std::string uuid = "0F0E0D0C-0B0A-4908-8706-050403020100";
    const std::string otherUuid = "1F0E0D0C-0B0A-4908-8706-050403020100";
    TestSupport::writeTestFile(apps + "/7-tool/bin", "x");
    TestSupport::writeTestFile(home.file("disk/outside/keep"), "theirs");
    store->record(recordWithSlug(7, "7-tool"));

    // Where the leftover is a folder, path names a file inside it, and the disappearance of that
    // file stands for the folder's.
    struct Item {
        std::string path;
        bool swept;
        bool dayOld = false;
        bool held = false;  ///< locked as a running install holds its archive
    };
    // ".unzip-7-tool-extra-" with its uuid also begins with ".unzip-7-tool-", but the rest,
    // "extra-" and the uuid, is no uuid, so a mere prefix match would delete too much. The endings
    // of the .installations.json.tmp- entries matter likewise: the one of ten characters goes,
    // "short" with five stays.
    const std::vector<Item> items = {
        {apps + "/.unzip-7-tool-" + uuid + "/half/file", true},
        {apps + "/.backup-7-tool-" + uuid + "/old", true},
        {apps + "/.unzip-7-tool-extra-" + uuid + "/f", false},  // the destination "7-tool-extra"'s
        {apps + "/.unzip-8-other-" + uuid + "/f", false},
        {apps + "/.unzip-7-tool-not-a-uuid/f", false},
        {apps + "/.unzip-" + uuid + "/f", false},
        {support + "/Downloads/install-" + std::string(folderA) + "-7-tool.zip", true},
        {support + "/Downloads/install-" + std::string(folderA) + "-8-other.zip", false},  // its install runs
        {support + "/Downloads/install-" + std::string(folderA) + "-9-third.zip", true},   // whichever product's
        {tmp + "/varn-install-" + std::string(folderA) + "-7-tool.zip", false},  // an earlier version's: a day
        {tmp + "/fennex-7-" + uuid + ".zip", true},                              // no install holds it
        {tmp + "/host-fennex-" + uuid + ".zip", true},
        {tmp + "/fennex-8-" + otherUuid + ".zip", false, false, true},           // a running install's
        {apps + "/.host-fennex-" + uuid + "/f", false},                          // an earlier version's, fresh
        {apps + "/.host-fennex-" + otherUuid + "/f", true, true},
        {tmp + "/varn-bundle-7-" + uuid + ".zip", false},
        {tmp + "/CFNetworkDownload_abc123.tmp", false},                   // may be just finished
        {support + "/Downloads/CFNetworkDownload_abc123.tmp", false},  // a running download's
        {support + "/Downloads/CFNetworkDownload_def456.tmp", true},   // a killed download's
        {tmp + "/varn-bundle-8-" + otherUuid + ".zip", true, true},  // a day old: abandoned
        {tmp + "/CFNetworkDownload_zyx987.tmp", true, true},
        {tmp + "/someone-elses.zip", false, true},
        {support + "/.installations.json.tmp-abcdefghij", true},
        {support + "/.installations.json.tmp-short", false},
        {support + "/.folders.json.tmp-abcdefghij", true},  // its lock is free
    };
    for (const Item& item : items) {
        TestSupport::writeTestFile(item.path, "leftover");
        if (item.dayOld) {
            fs::last_write_time(item.path, fs::file_time_type::clock::now() - std::chrono::hours(25));
        }
    }
    // The loop has set back the time of the file f inside; creating that file gave the folder a
    // fresh time, so the folder needs its own change, made after its contents exist.
    fs::last_write_time(apps + "/.host-fennex-" + otherUuid, fs::file_time_type::clock::now() - std::chrono::hours(25));
    std::vector<std::unique_ptr<VarnCoreKit::HeldArchive>> running;
    for (const Item& item : items) {
        if (item.held) {
            const std::string downloaded = item.path + ".part";
            // The archive is handed over as a finished download under a .part name; the check
            // after the uninstall expects it at item.path again, still there because running keeps
            // its holder alive.
            fs::rename(item.path, downloaded);
            running.push_back(std::make_unique<VarnCoreKit::HeldArchive>(
                PlatformKit::DownloadResponse{.file = downloaded}, fs::path(item.path).filename().string(), "warning: "));
        }
    }
    // A running install holds its place, a running download its file.
    const PlatformKit::FileLock installing(support + "/install-" + std::string(folderA) + "-8-other.lock",
                                           PlatformKit::FileLock::Mode::exclusive);
    const PlatformKit::UniqueFd downloading(::open((support + "/Downloads/CFNetworkDownload_abc123.tmp").c_str(), O_RDWR));
    // flock ties the lock to this one opening of the file, so another opening meets a conflict
    // even within the same process. The descriptor has to stay open during the uninstall, since
    // closing it would release the lock.
    ASSERT_EQ(::flock(downloading.get(), LOCK_EX), 0);
    // A link by a leftover's name goes itself; what it points to stays.
    fs::create_directory_symlink(home.file("disk/outside"), apps + "/.backup-7-tool-" + otherUuid);

    testing::internal::CaptureStderr();
    uninstall(7);
    const std::string said = testing::internal::GetCapturedStderr();

    for (const Item& item : items) {
        SCOPED_TRACE(item.path);
        EXPECT_EQ(fs::exists(item.path), !item.swept);
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(apps + "/.backup-7-tool-" + otherUuid)));
    EXPECT_EQ(PlatformKit::readFile(home.file("disk/outside/keep")), "theirs");
    EXPECT_FALSE(fs::exists(apps + "/7-tool"));
    // The stores' temporary copies are said as what they are, apart from the installs'.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
    // Eleven is the ten swept table entries other than the stores' two temporary copies, plus the
    // .backup-7-tool- link made above. The product's own directory is not counted.
    EXPECT_TRUE(said.starts_with("note: removed 11 leftover(s) of interrupted installs, freeing ")) << said;
    EXPECT_NE(said.find("\nnote: removed 2 temporary copy(ies) of folders.json, installations.json left by "
                        "interrupted saves, freeing "),
              std::string::npos)
        << said;
}

}  // namespace
