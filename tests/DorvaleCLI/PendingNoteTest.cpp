// Notes of interrupted changes as every command meets them: planted ones, under a umask
// that takes nothing off, against the real tool.

#include "FileModes.h"
#include "StoreFixture.h"

#include "VarnCoreKit/InstallDestination.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Json.h"

#include <chrono>
#include <filesystem>
#include <functional>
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

    [[nodiscard]] std::string productNote(const std::string& slug = "1-alpha") const
    {
        return support() + "/install-" + folderId() + "-" + slug + ".pending";
    }

    [[nodiscard]] std::string noteOf(const std::string& place) const
    {
        return support() + "/install-" + VarnCoreKit::InstallDestination::pathKey(place) + ".pending";
    }

    // A note of an update that renamed the product's folder to "1-beta", just after its
    // exchange: the earlier folder is the one to retire.
    [[nodiscard]] PlatformKit::JsonValue renamedNote() const
    {
        const std::string renamed = installFolder() + "/1-beta";
        struct stat tree {};
        EXPECT_EQ(::lstat(renamed.c_str(), &tree), 0);
        PlatformKit::JsonValue note = installNote();
        note["destination"] = renamed;
        note["slug"] = "1-beta";
        note["device"] = static_cast<std::uint64_t>(tree.st_dev);
        note["inode"] = static_cast<std::uint64_t>(tree.st_ino);
        note["installation"]["slug"] = "1-beta";
        note["retire"] = product();
        return note;
    }

    // Signed in and product 1 installed under a umask that takes nothing off, with what a
    // planted note could harm: the user's files, a folder of the user's beside a place
    // that is none of ours, and the product's installed tree retired in favour of an empty
    // folder under another name of the product, as a killed update that renamed the
    // product's folder would have it done.
    void installBesideTheUsersFiles()
    {
        ASSERT_EQ(run({"account", "sign-in", "--card", "c1"}).status, 0);
        ASSERT_EQ(run({"software", "install", "1"}).status, 0);
        EXPECT_EQ(modeOf(support()), 0700U);
        EXPECT_EQ(modeOf(support() + "/Downloads"), 0700U);
        EXPECT_EQ(modeOf(installFolder()), 0755U);
        TestSupport::writeTestFile(victim + "/letter.txt", "mine");
        TestSupport::writeTestFile(secret, "alias ls='ls'\n");
        TestSupport::writeTestFile(desktopWork + "/todo.txt", "mine");
        fs::last_write_time(desktopWork, fs::file_time_type::clock::now() - std::chrono::hours(48));
        fs::create_directory(installFolder() + "/1-beta");
    }

    static void writeNote(const std::string& path, const std::string& text)
    {
        PlatformKit::writeFileAtomically(path, text, 0600);
    }

    const std::string victim = home.file("Documents");
    const std::string secret = home.file(".bash_aliases");
    const std::string hostApp = home.file("Applications/Viewer.app");
    const std::string desktopApp = home.file("Desktop/Viewer.app");
    // What earlier versions left beside an application goes with its next change: a folder
    // of the user's beside a place that is none of ours must not.
    const std::string desktopWork = home.file("Desktop/host-fennex-notes");
};

// A note planted where a change of ours would keep it: each does harm when obeyed, and
// every name in it is one the rules accept; only one check (how the note is kept, or where
// it acts) holds it back.
enum class PlantedNote {
    FolderToRetireOutsideOurFolders,
    BackupOutsideOurFolders,
    RecordOfAnotherProduct,
    TruncatedNote,
    FolderUnderTheNotesName,
    LinkUnderTheNotesName,
    AnotherUsersNote,
    OversizeNote,
    NoteWithASecondName,
    ApplicationOutsideTheFoldersOfApplications,
    ApplicationsStagingThroughALink,
    ProductsStagingThroughALink,
    InstalledTreeToRetireWithATrailingSlash,
    InstalledTreeToRetireWithADoubledSlash,
};

struct PlantedNoteCase {
    const char* name;
    PlantedNote kind;
};

const PlantedNoteCase plantedNoteCases[] = {
    {"FolderToRetireOutsideOurFolders", PlantedNote::FolderToRetireOutsideOurFolders},
    {"BackupOutsideOurFolders", PlantedNote::BackupOutsideOurFolders},
    {"RecordOfAnotherProduct", PlantedNote::RecordOfAnotherProduct},
    {"TruncatedNote", PlantedNote::TruncatedNote},
    {"FolderUnderTheNotesName", PlantedNote::FolderUnderTheNotesName},
    {"LinkUnderTheNotesName", PlantedNote::LinkUnderTheNotesName},
    {"AnotherUsersNote", PlantedNote::AnotherUsersNote},
    {"OversizeNote", PlantedNote::OversizeNote},
    {"NoteWithASecondName", PlantedNote::NoteWithASecondName},
    {"ApplicationOutsideTheFoldersOfApplications", PlantedNote::ApplicationOutsideTheFoldersOfApplications},
    {"ApplicationsStagingThroughALink", PlantedNote::ApplicationsStagingThroughALink},
    {"ProductsStagingThroughALink", PlantedNote::ProductsStagingThroughALink},
    {"InstalledTreeToRetireWithATrailingSlash", PlantedNote::InstalledTreeToRetireWithATrailingSlash},
    {"InstalledTreeToRetireWithADoubledSlash", PlantedNote::InstalledTreeToRetireWithADoubledSlash},
};

void PrintTo(const PlantedNoteCase& planted, std::ostream* stream)
{
    *stream << planted.name;
}

// Each planted note is a test of its own: every run of the tool costs a second or more
// under the sanitizers, and a busy machine multiplies that.
class PlantedNoteTest : public PendingNoteTest, public ::testing::WithParamInterface<PlantedNoteCase> {
protected:
    // Plants the note of that kind; returns the note's path, the one each command names.
    std::string plant(PlantedNote kind)
    {
        switch (kind) {
        case PlantedNote::FolderToRetireOutsideOurFolders: {
            PlatformKit::JsonValue note = installNote();
            note["retire"] = victim;
            writeNote(productNote(), note.dump());
            return productNote();
        }
        case PlantedNote::BackupOutsideOurFolders: {
            PlatformKit::JsonValue note = PlatformKit::JsonValue::object();
            note["change"] = "install";
            note["destination"] = hostApp;
            note["backup"] = secret;
            writeNote(noteOf(hostApp), note.dump());
            return noteOf(hostApp);
        }
        case PlantedNote::RecordOfAnotherProduct: {
            PlatformKit::JsonValue note = installNote();
            note["installation"]["productId"] = 999;
            writeNote(productNote(), note.dump());
            return productNote();
        }
        case PlantedNote::TruncatedNote: {
            PlatformKit::JsonValue note = installNote();
            note["retire"] = victim;
            writeNote(productNote(), note.dump().substr(0, 40));
            return productNote();
        }
        case PlantedNote::FolderUnderTheNotesName:
            fs::create_directory(productNote());
            return productNote();
        case PlantedNote::LinkUnderTheNotesName:
            writeNote(home.file("elsewhere.json"), renamedNote().dump());
            fs::create_symlink(home.file("elsewhere.json"), productNote("1-beta"));
            return productNote("1-beta");
        case PlantedNote::AnotherUsersNote:
            writeNote(productNote("1-beta"), renamedNote().dump());
            EXPECT_EQ(::lchown(productNote("1-beta").c_str(), otherUser, otherUser), 0);
            return productNote("1-beta");
        case PlantedNote::OversizeNote:
            writeNote(productNote("1-beta"), renamedNote().dump() + std::string(200 * 1024, ' '));
            return productNote("1-beta");
        case PlantedNote::NoteWithASecondName:
            writeNote(home.file("elsewhere.json"), renamedNote().dump());
            EXPECT_EQ(::link(home.file("elsewhere.json").c_str(), productNote("1-beta").c_str()), 0);
            return productNote("1-beta");
        case PlantedNote::ApplicationOutsideTheFoldersOfApplications: {
            PlatformKit::JsonValue note = PlatformKit::JsonValue::object();
            note["change"] = "hold";
            note["destination"] = desktopApp;
            writeNote(noteOf(desktopApp), note.dump());
            return noteOf(desktopApp);
        }
        case PlantedNote::ApplicationsStagingThroughALink:
            writeNote(noteOf(hostApp), stagedThroughALink(hostApp).dump());
            return noteOf(hostApp);
        case PlantedNote::ProductsStagingThroughALink: {
            PlatformKit::JsonValue note = stagedThroughALink(installFolder() + "/2-beta");
            note["folderId"] = folderId();
            note["slug"] = "2-beta";
            note["installation"] = installNote()["installation"];
            note["installation"]["productId"] = 2;
            note["installation"]["slug"] = "2-beta";
            writeNote(productNote("2-beta"), note.dump());
            return productNote("2-beta");
        }
        case PlantedNote::InstalledTreeToRetireWithATrailingSlash: {
            PlatformKit::JsonValue note = installNote();
            note["retire"] = product() + "/";
            writeNote(productNote(), note.dump());
            return productNote();
        }
        case PlantedNote::InstalledTreeToRetireWithADoubledSlash: {
            PlatformKit::JsonValue note = installNote();
            note["retire"] = installFolder() + "//1-alpha";
            writeNote(productNote(), note.dump());
            return productNote();
        }
        }
        ADD_FAILURE() << "no such planted note";
        return {};
    }

    // A note of a staged tree whose way passes a link in our own staging folder: the
    // user's folder would move into the place. Planted with its note: without a note, a
    // staging folder of ours goes with the next command.
    [[nodiscard]] PlatformKit::JsonValue stagedThroughALink(const std::string& place) const
    {
        const std::string staging = PlatformKit::deletingLastPathComponent(place) + "/.unzip-"
            + PlatformKit::lastPathComponent(place) + "-0F6C8C1E-6A1B-4C0A-9D7E-2B5E3A9F4C11";
        fs::create_directories(staging);
        fs::create_directory_symlink(home.path(), staging + "/inner");
        struct stat tree {};
        EXPECT_EQ(::lstat(victim.c_str(), &tree), 0);
        PlatformKit::JsonValue note = PlatformKit::JsonValue::object();
        note["change"] = "install";
        note["destination"] = place;
        note["staging"] = staging + "/inner/Documents";
        note["device"] = static_cast<std::uint64_t>(tree.st_dev);
        note["inode"] = static_cast<std::uint64_t>(tree.st_ino);
        return note;
    }

    // What a planted note must not change: the user's files and every place a note could act.
    [[nodiscard]] std::string outsideOurNotes() const
    {
        return snapshot(victim) + snapshot(secret) + snapshot(installFolder()) + snapshot(home.file("Desktop"))
            + snapshot(home.file("Applications"));
    }
};

}  // namespace

// Our folders get fixed modes whatever the umask; a planted note is refused whole, with one
// warning line from every command that meets it, and nothing it names changes while the
// command's own work goes on.
TEST_P(PlantedNoteTest, IsRefusedWholeAndTouchesNothing)
{
    const UmaskGuard everything(0);
    ASSERT_NO_FATAL_FAILURE(installBesideTheUsersFiles());
    const std::string note = plant(GetParam().kind);
    ASSERT_FALSE(HasFailure()) << "the note could not be planted";
    const std::string before = outsideOurNotes();
    const std::string records = *PlatformKit::readFile(support() + "/installations.json");
    for (int command = 0; command < 2; ++command) {
        const ToolRun listed = run({"software", "list"});
        EXPECT_EQ(listed.status, 0) << listed.err;
        EXPECT_NE(listed.out.find("Alpha"), std::string::npos) << listed.out;
        EXPECT_EQ(linesOf(listed.err), 1U) << listed.err;
        EXPECT_NE(listed.err.find(note), std::string::npos) << listed.err;
    }
    EXPECT_EQ(outsideOurNotes(), before);
    EXPECT_EQ(*PlatformKit::readFile(support() + "/installations.json"), records);
    EXPECT_TRUE(fs::exists(fs::symlink_status(note))) << "the note is left for its own place's next change";
}

INSTANTIATE_TEST_SUITE_P(PlantedNotes, PlantedNoteTest, ::testing::ValuesIn(plantedNoteCases),
                         [](const ::testing::TestParamInfo<PlantedNoteCase>& info) { return info.param.name; });

// The note the planted ones are made from, as a plain file of ours, is obeyed: a killed
// rename of the product's folder is completed.
TEST_F(PendingNoteTest, ANoteOfOursCompletesAKilledRenameOfTheProductsFolder)
{
    const UmaskGuard everything(0);
    ASSERT_NO_FATAL_FAILURE(installBesideTheUsersFiles());
    writeNote(productNote("1-beta"), renamedNote().dump());
    const ToolRun listed = run({"software", "list"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_FALSE(fs::exists(product()));
    EXPECT_EQ(PlatformKit::parseJson(*PlatformKit::readFile(support() + "/installations.json")).at(0).at("slug"),
              "1-beta");
    EXPECT_FALSE(fs::exists(productNote("1-beta")));
}

// The product's own next change replaces a refused note with its own, also a folder under
// the note's name, and goes on; a refused note is named once per command however many
// changes meet it, and a folder to retire is compared as a standardized path.
TEST_F(PendingNoteTest, ARefusedNoteIsNamedOnceAndReplacedByTheNextChange)
{
    ASSERT_EQ(run({"account", "sign-in", "--card", "c1"}).status, 0);
    ASSERT_EQ(run({"software", "install", "1"}).status, 0);
    TestSupport::writeTestFile(victim + "/letter.txt", "mine");
    const auto write = [](const std::string& path, const std::string& text) {
        PlatformKit::writeFileAtomically(path, text, 0600);
    };

    // An update that fails after it has met the notes: the catalogue offers a bundle the
    // store does not serve.
    const std::string offered = serveProduct(1, "Alpha", {{"a.txt", "b"}});
    serveProduct(1, "Alpha", {{"a.txt", "c"}});
    serveCatalogue({offered});
    PlatformKit::JsonValue trailingSlash = installNote();
    trailingSlash["retire"] = product() + "/";
    write(productNote(), trailingSlash.dump());
    write(productNote("1-beta"), "{\"change\":");
    const ToolRun failed = run({"software", "update", "--all"});
    EXPECT_NE(failed.status, 0) << failed.err;
    EXPECT_EQ(PlatformKit::readFile(product() + "/a.txt"), "a") << failed.err;
    EXPECT_EQ(PlatformKit::parseJson(*PlatformKit::readFile(support() + "/installations.json")).at(0).at("slug"),
              "1-alpha");
    for (const std::string& note : {productNote(), productNote("1-beta")}) {
        std::size_t named = 0;
        for (std::size_t at = failed.err.find(note); at != std::string::npos; at = failed.err.find(note, at + 1)) {
            ++named;
        }
        EXPECT_EQ(named, 1U) << note << "\n" << failed.err;
    }

    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "a folder under the note's name" : "a note to retire the installed tree");
        const std::string contents = folder ? "e" : "d";
        serveCatalogue({serveProduct(1, "Alpha", {{"a.txt", contents}})});
        if (folder) {
            fs::create_directories(productNote() + "/inner");
        } else {
            write(productNote(), trailingSlash.dump());
        }
        const ToolRun updated = run({"software", "update", "1"});
        EXPECT_EQ(updated.status, 0) << updated.err;
        EXPECT_EQ(PlatformKit::readFile(product() + "/a.txt"), contents);
        EXPECT_NE(updated.err.find(productNote()), std::string::npos) << updated.err;
        EXPECT_FALSE(fs::exists(fs::symlink_status(productNote())));
    }
    EXPECT_EQ(PlatformKit::readFile(victim + "/letter.txt"), "mine");
    fs::remove(productNote("1-beta"));
    EXPECT_EQ(linesOf(run({"software", "list"}).err), 0U);
}

// A support folder that others can write to is refused with a clear line, ours with what
// to change and its mode left as the user set it; no note in it is acted on.
TEST_F(PendingNoteTest, ASupportFolderOthersCanWriteToIsRefused)
{
    ASSERT_EQ(run({"account", "sign-in", "--card", "c1"}).status, 0);
    ASSERT_EQ(run({"software", "install", "1"}).status, 0);
    ASSERT_EQ(::chmod(support().c_str(), 0777), 0);
    const ToolRun ours = run({"software", "list"});
    EXPECT_EQ(ours.status, 1);
    EXPECT_EQ(ours.err, "error: Refusing " + support() + ": others can write to it (chmod o-w " + support() + ")\n");
    EXPECT_EQ(modeOf(support()), 0777U);
    ASSERT_EQ(::chmod(support().c_str(), 0700), 0);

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
