// Notes of interrupted changes as every command meets them: planted ones, under a umask
// that takes nothing off, against the real tool.

#include "FileModes.h"
#include "StoreFixture.h"

#include "VarnCoreKit/InstallDestination.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Json.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace DorvaleCLITest;
namespace fs = std::filesystem;

namespace {

constexpr uid_t otherUser = 4242;

std::size_t linesOf(const std::string& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// A file, or everything under a folder, with what each file holds: what must not change.
std::string snapshot(const std::string& folder)
{
    std::string text;
    if (!fs::is_directory(folder)) {
        return fs::exists(folder) ? PlatformKit::readFile(folder).value_or("?") : text;
    }
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        text += entry.path().string() + "\n";
        if (entry.is_regular_file()) {
            text += PlatformKit::readFile(entry.path().string()).value_or("?") + "\n";
        }
    }
    return text;
}

class PendingNoteTest : public StoreToolTest {
protected:
    PendingNoteTest()
    {
        serveCatalogue({serveProduct(1, "Alpha", {{"a.txt", "a"}})});
    }

    [[nodiscard]] std::string support() const { return home.file("Library/Application Support/Varn"); }
    [[nodiscard]] std::string product() const { return installFolder() + "/1-alpha"; }

    [[nodiscard]] std::string folderId() const
    {
        return PlatformKit::parseJson(*PlatformKit::readFile(support() + "/folders.json")).at(0).at("id");
    }

    // A note as an install of product 1 writes it, just after its exchange: what the
    // command meeting it would finish.
    [[nodiscard]] PlatformKit::JsonValue installNote() const
    {
        struct stat tree {};
        EXPECT_EQ(::lstat(product().c_str(), &tree), 0);
        PlatformKit::JsonValue note = PlatformKit::JsonValue::object();
        note["change"] = "install";
        note["id"] = "B7E1C7A4-3C2E-4A59-9B0B-1F8C9B3C8E11";
        note["destination"] = product();
        note["folderId"] = folderId();
        note["slug"] = "1-alpha";
        note["device"] = static_cast<std::uint64_t>(tree.st_dev);
        note["inode"] = static_cast<std::uint64_t>(tree.st_ino);
        note["installation"] = PlatformKit::parseJson(*PlatformKit::readFile(support() + "/installations.json")).at(0);
        return note;
    }

    [[nodiscard]] std::string productNote() const { return support() + "/install-" + folderId() + "-1-alpha.pending"; }

    const std::string victim = home.file("Documents");
    const std::string secret = home.file(".bash_aliases");
};

}  // namespace

// Our folders get fixed modes whatever the umask; planted notes are refused whole, each
// with one warning line from every command that meets it, and nothing they name changes
// while the command's own work goes on.
TEST_F(PendingNoteTest, PlantedNotesAreRefusedWholeAndTouchNothing)
{
    const UmaskGuard everything(0);
    ASSERT_EQ(run({"account", "sign-in", "--card", "c1"}).status, 0);
    ASSERT_EQ(run({"software", "install", "1"}).status, 0);
    EXPECT_EQ(modeOf(support()), 0700U);
    EXPECT_EQ(modeOf(support() + "/Downloads"), 0700U);
    EXPECT_EQ(modeOf(installFolder()), 0755U);

    TestSupport::writeTestFile(victim + "/letter.txt", "mine");
    TestSupport::writeTestFile(secret, "alias ls='ls'\n");
    const std::string hostApp = home.file("Applications/Viewer.app");
    const std::string hostNote = support() + "/install-" + VarnCoreKit::InstallDestination::pathKey(hostApp) + ".pending";
    PlatformKit::JsonValue outsideRetire = installNote();
    outsideRetire["retire"] = victim;
    PlatformKit::JsonValue foreignRecord = installNote();
    foreignRecord["installation"]["productId"] = 999;
    PlatformKit::JsonValue outsideBackup = PlatformKit::JsonValue::object();
    outsideBackup["change"] = "install";
    outsideBackup["destination"] = hostApp;
    outsideBackup["backup"] = secret;
    const std::string oversize = outsideRetire.dump() + std::string(200 * 1024, ' ');

    struct Case {
        std::string name;
        std::string note;
        std::function<void()> plant;
    };
    const auto write = [](const std::string& path, const std::string& text) {
        PlatformKit::writeFileAtomically(path, text, 0600);
    };
    const std::vector<Case> cases = {
        {"a folder to retire outside our folders", productNote(), [&] { write(productNote(), outsideRetire.dump()); }},
        {"a backup outside our folders", hostNote, [&] { write(hostNote, outsideBackup.dump()); }},
        {"a record of another product", productNote(), [&] { write(productNote(), foreignRecord.dump()); }},
        {"a link", productNote(),
         [&] {
             write(home.file("elsewhere.json"), outsideRetire.dump());
             fs::create_symlink(home.file("elsewhere.json"), productNote());
         }},
        {"another user's note", productNote(),
         [&] {
             write(productNote(), outsideRetire.dump());
             ASSERT_EQ(::lchown(productNote().c_str(), otherUser, otherUser), 0);
         }},
        {"an oversize note", productNote(), [&] { write(productNote(), oversize); }},
        {"a truncated note", productNote(), [&] { write(productNote(), outsideRetire.dump().substr(0, 40)); }},
        {"a folder", productNote(), [&] { fs::create_directory(productNote()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.plant();
        const std::string outside = snapshot(victim) + snapshot(secret) + snapshot(installFolder());
        const std::string records = *PlatformKit::readFile(support() + "/installations.json");
        for (int command = 0; command < 2; ++command) {
            const ToolRun listed = run({"software", "list"});
            EXPECT_EQ(listed.status, 0) << listed.err;
            EXPECT_NE(listed.out.find("Alpha"), std::string::npos) << listed.out;
            EXPECT_EQ(linesOf(listed.err), 1U) << listed.err;
            EXPECT_NE(listed.err.find(c.note), std::string::npos) << listed.err;
        }
        EXPECT_EQ(snapshot(victim) + snapshot(secret) + snapshot(installFolder()), outside);
        EXPECT_EQ(*PlatformKit::readFile(support() + "/installations.json"), records);
        EXPECT_TRUE(fs::exists(fs::symlink_status(c.note))) << "the note is left for its own place's next change";
        fs::remove_all(c.note);
    }

    // The product's own next change replaces a refused note with its own and goes on.
    {
        SCOPED_TRACE("the product's own update");
        write(productNote(), outsideRetire.dump());
        const ToolRun updated = run({"software", "update", "1"});
        EXPECT_EQ(updated.status, 0) << updated.err;
        EXPECT_EQ(linesOf(updated.err), 1U) << updated.err;
        EXPECT_EQ(PlatformKit::readFile(victim + "/letter.txt"), "mine");
        EXPECT_FALSE(fs::exists(fs::symlink_status(productNote())));
        EXPECT_EQ(linesOf(run({"software", "list"}).err), 0U);
    }
}

// A support folder of ours that others can write to is made private; one of another user's
// that others can write to is refused with a clear line, and no note in it is acted on.
TEST_F(PendingNoteTest, ASupportFolderOthersCanWriteToIsMadePrivateOrRefused)
{
    ASSERT_EQ(run({"account", "sign-in", "--card", "c1"}).status, 0);
    ASSERT_EQ(run({"software", "install", "1"}).status, 0);
    ASSERT_EQ(::chmod(support().c_str(), 0777), 0);
    EXPECT_EQ(run({"software", "list"}).status, 0);
    EXPECT_EQ(modeOf(support()), 0700U);

    TestSupport::writeTestFile(victim + "/letter.txt", "mine");
    PlatformKit::JsonValue note = installNote();
    note["retire"] = victim;
    PlatformKit::writeFileAtomically(productNote(), note.dump(), 0600);
    ASSERT_EQ(::chmod(support().c_str(), 0777), 0);
    ASSERT_EQ(::chown(support().c_str(), otherUser, otherUser), 0);
    const ToolRun listed = run({"software", "list"});
    EXPECT_NE(listed.err.find("another user owns it"), std::string::npos) << listed.err;
    EXPECT_EQ(PlatformKit::readFile(victim + "/letter.txt"), "mine");
    EXPECT_EQ(modeOf(support()), 0777U);
    ASSERT_EQ(::chown(support().c_str(), ::geteuid(), ::getegid()), 0);
}
