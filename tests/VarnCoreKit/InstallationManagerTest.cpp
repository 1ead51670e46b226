#include "VarnCoreKit/InstallationManager.h"

#include "VarnCoreKit/DownloadError.h"
#include "VarnCoreKit/JSONStores.h"

#include "TempHome.h"
#include "ZipFixture.h"

#include "PlatformKit/FileSystem.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace VarnCoreKit;
using VarnCoreKitTest::treeSnapshot;
namespace fs = std::filesystem;

namespace {

constexpr const char* folderId = "AAAAAAAA-0000-4000-8000-000000000001";

// Makes a folder immutable while it lives: nothing in it can be removed, not even by root.
class ImmutableFolder final {
public:
    explicit ImmutableFolder(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        int flags = 0;
        m_set = m_fd >= 0 && ::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0
            && (flags |= FS_IMMUTABLE_FL, ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags) == 0);
    }
    ~ImmutableFolder()
    {
        int flags = 0;
        if (m_set && ::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags);
        }
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    ImmutableFolder(const ImmutableFolder&) = delete;
    ImmutableFolder& operator=(const ImmutableFolder&) = delete;

    [[nodiscard]] bool isSet() const { return m_set; }

private:
    int m_fd;
    bool m_set = false;
};

class InstallationManagerTest : public ::testing::Test {
protected:
    TestSupport::TempHome home;
    std::string file = home.file("Library/Application Support/Varn/installations.json");
    Folder folder{.id = folderId, .name = "Apps", .path = home.file("disk/Apps")};
    std::optional<InstallationStore> store{std::in_place, file};

    void uninstall(std::int64_t productId) { InstallationManager(*store).remove(folder, productId); }

    Installation recordWithSlug(std::int64_t productId, std::string slug)
    {
        return Installation{.folderId = folderId, .productId = productId, .slug = std::move(slug), .name = "Tool"};
    }

    /// Puts the installation into the file (as a hand edit or another program would) and
    /// loads the store from it.
    void recordInFile(const Installation& installation)
    {
        JSONStores::persist(file, PlatformKit::encodeJsonArray(std::vector<Installation>{installation}));
        store.emplace(file);
    }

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
    fs::permissions(home.file("disk/Apps/7-tool/locked"), fs::perms::owner_read | fs::perms::owner_exec);
    store->record(recordWithSlug(7, "7-tool"));
    store->record(recordWithSlug(8, "8-other"));

    uninstall(7);
    EXPECT_FALSE(fs::exists(home.file("disk/Apps/7-tool")));
    EXPECT_EQ(store->installation(folderId, 7), std::nullopt);
    EXPECT_EQ(onDisk(), std::vector<Installation>{recordWithSlug(8, "8-other")});
    EXPECT_EQ(treeSnapshot(home.file("disk/Apps")), "8-other=dir\n8-other/keep=file:y\n");
}

TEST_F(InstallationManagerTest, MissingDirectoryOrRecordIsNoError)
{
    store->record(recordWithSlug(7, "7-tool"));  // its directory was deleted by hand
    uninstall(7);
    EXPECT_TRUE(store->all().empty());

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

    for (const std::string& slug : {std::string(), std::string("."), std::string(".."), std::string("../outside"),
                                    std::string("a/../.."), std::string("/"), home.file("disk/outside")}) {
        SCOPED_TRACE(slug);
        recordInFile(recordWithSlug(7, slug));
        EXPECT_THROW(uninstall(7), DownloadError);
        EXPECT_TRUE(store->installation(folderId, 7).has_value()) << "the record stays";
        EXPECT_EQ(treeSnapshot(home.file("disk")), before);
    }

    // A link in the product's place goes; what it points to stays.
    fs::create_directory_symlink(home.file("disk/outside"), home.file("disk/Apps/7-link"));
    recordInFile(recordWithSlug(7, "7-link"));
    uninstall(7);
    EXPECT_FALSE(fs::exists(fs::symlink_status(home.file("disk/Apps/7-link"))));
    EXPECT_EQ(PlatformKit::readFile(home.file("disk/outside/file")), "theirs");
}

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
        const ImmutableFolder frozen(home.file("disk/Apps"));
        if (!frozen.isSet()) {
            GTEST_SKIP() << "the file system cannot make a folder immutable here";
        }
        EXPECT_THROW(uninstall(7), PlatformKit::FileError);
    }
    EXPECT_EQ(fs::status(locked).permissions() & fs::perms::all, mode);
    EXPECT_TRUE(store->installation(folderId, 7).has_value());
}

TEST_F(InstallationManagerTest, FailedRecordRemovalReportsWithTheDirectoryGone)
{
    TestSupport::writeTestFile(home.file("disk/Apps/7-tool/f"), "x");
    store->record(recordWithSlug(7, "7-tool"));
    // The support folder turns into a plain file: the store can no longer write.
    fs::remove_all(home.file("Library/Application Support/Varn"));
    TestSupport::writeTestFile(home.file("Library/Application Support/Varn"), "blocker");

    EXPECT_THROW(uninstall(7), PlatformKit::FileError);
    EXPECT_FALSE(fs::exists(home.file("disk/Apps/7-tool")));
    EXPECT_TRUE(store->installation(folderId, 7).has_value()) << "kept in memory as it is kept in the file";
}

}  // namespace
