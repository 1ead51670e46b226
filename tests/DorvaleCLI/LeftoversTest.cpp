// What killed changes leave behind, as the next command of any kind meets it: planted as
// a kill leaves it (no note says whose it is any more), against the real tool.

#include "HostAppFixture.h"
#include "StoreFixture.h"
#include "TemporaryFolderLookName.h"
#include "ZipFixture.h"

#include "DorvaleCore/FennexHostInstall.h"
#include "DorvaleCore/FennexZipDownloading.h"

#include "VarnCoreKit/DownloadEngine.h"
#include "VarnCoreKit/InstallDestination.h"

#include "CommandKit/ProcessRun.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Json.h"

#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace DorvaleCLITest;
namespace fs = std::filesystem;

namespace {

class LeftoversTest : public StoreToolTest {
protected:
    LeftoversTest()
    {
        serveCatalogue({serveProduct(1, "Alpha", {{"a.txt", "a"}}), serveProduct(2, "Beta", {{"b.txt", "b"}})});
    }

    [[nodiscard]] std::string support() const { return home.file("Library/Application Support/Varn"); }

    [[nodiscard]] std::string folderId() const
    {
        return PlatformKit::parseJson(*PlatformKit::readFile(support() + "/folders.json")).at(0).at("id");
    }

    [[nodiscard]] PlatformKit::JsonValue records() const
    {
        return PlatformKit::parseJson(PlatformKit::readFile(support() + "/installations.json").value_or("[]"));
    }

    // An update of product 2 killed right after its exchange, as it leaves things: the old
    // tree moved to `staging`, the new one in place with b.txt holding `content`, and the
    // note (`noteId`) naming the new tree and the record to write.
    void leaveKilledUpdate(const std::string& staging, const std::string& content, const PlatformKit::JsonValue& record,
                           const std::string& noteId) const
    {
        const std::string product = installFolder() + "/2-beta";
        fs::rename(product, staging);
        TestSupport::writeTestFile(product + "/b.txt", content);
        struct stat tree {};
        ASSERT_EQ(::lstat(product.c_str(), &tree), 0);
        PlatformKit::JsonValue written = PlatformKit::JsonValue::object();
        written["change"] = "install";
        written["id"] = noteId;
        written["destination"] = product;
        written["folderId"] = folderId();
        written["slug"] = "2-beta";
        written["device"] = static_cast<std::uint64_t>(tree.st_dev);
        written["inode"] = static_cast<std::uint64_t>(tree.st_ino);
        written["staging"] = staging;
        written["installation"] = record;
        PlatformKit::writeFileAtomically(support() + "/install-" + folderId() + "-2-beta.pending", written.dump(), 0600);
    }
};

}  // namespace

// A note's temporary copy, each store's, a staging folder half deleted by a
// command killed while it recovered (beside an uninstalled product and beside an
// installed one), and the empty working folder of a host application's replacement
// beside the current application: each goes with the next command, whichever it is.
// The user's look-alikes beside them, and what a link by one of our names points to,
// stay.
TEST_F(LeftoversTest, TheNextCommandOfAnyKindRemovesWhatAKillLeftAndNothingOfTheUsers)
{
    ASSERT_EQ(run({"account", "sign-in", "--card", "c1"}).status, 0);
    ASSERT_EQ(run({"software", "install", "1"}).status, 0);
    ASSERT_EQ(run({"software", "install", "2"}).status, 0);
    ASSERT_EQ(run({"software", "uninstall", "1"}).status, 0);
    const std::string applications = home.file("Applications");
    const std::string application = applications + "/Foo.app";
    TestSupport::writeTestFile(application + "/Contents/Info.plist", "current");
    const std::string letter = home.file("Documents/letter.txt");
    TestSupport::writeTestFile(letter, "mine");
    const std::string temporary = home.file("tmp");

    const std::string uuid = "0F0E0D0C-0B0A-4908-8706-050403020100";
    const std::vector<std::string> leftovers = {
        support() + "/.install-" + folderId() + "-1-alpha.pending.tmp-a1b2c3d4e5",
        support() + "/.install-" + VarnCoreKit::InstallDestination::pathKey(application) + ".pending.tmp-F6g7H8i9J0",
        support() + "/.installations.json.tmp-kLmNoPqRsT",
        support() + "/.folders.json.tmp-UvWxYz0123",
        support() + "/.credentials.env.tmp-AbCdEf4567",
        installFolder() + "/.unzip-1-alpha-" + uuid + "/half/file",
        installFolder() + "/.unzip-2-beta-" + uuid + "/half/file",
        applications + "/.unzip-Foo.app-" + uuid,
    };
    const std::vector<std::string> users = {
        temporary + "/fennex-holiday.zip",
        temporary + "/varn-bundle-mine.zip",
        temporary + "/host-fennex-notes/todo.txt",
        applications + "/host-fennex-notes/todo.txt",
        applications + "/.host-fennex-notes/todo.txt",
        applications + "/.unzip-Foo.app-notes/todo.txt",
        applications + "/.unzip-Foo.app-" + uuid + "-old/todo.txt",
        installFolder() + "/.unzip-1-alpha-mine/todo.txt",
        installFolder() + "/.unzip-alpha-" + uuid + "/todo.txt",
        support() + "/.installations.json.tmp-mine",
        support() + "/.install-mine.pending.tmp-a1b2c3d4e5",
    };
    // Links under names of ours: never followed.
    const std::vector<std::string> links = {
        applications + "/.unzip-Bar.app-" + uuid,
        support() + "/.installations.json.tmp-LiNkLiNk00",
    };

    for (const std::vector<std::string>& command : {std::vector<std::string>{"status"},
                                                     std::vector<std::string>{"software", "list"}}) {
        SCOPED_TRACE(joined(command));
        for (const std::string& path : leftovers) {
            if (path.ends_with(uuid)) {
                fs::create_directories(path);
            } else {
                TestSupport::writeTestFile(path, "left");
            }
        }
        for (const std::string& path : users) {
            TestSupport::writeTestFile(path, "mine");
            fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(48));
            fs::last_write_time(fs::path(path).parent_path(),
                                fs::file_time_type::clock::now() - std::chrono::hours(48));
        }
        fs::create_directory_symlink(home.file("Documents"), links[0]);
        fs::create_symlink(letter, links[1]);

        const ToolRun ran = run(command);
        EXPECT_EQ(ran.status, 0) << ran.err;

        for (const std::string& path : leftovers) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << "left over: " << path;
        }
        EXPECT_FALSE(fs::exists(fs::symlink_status(installFolder() + "/.unzip-1-alpha-" + uuid)));
        EXPECT_FALSE(fs::exists(fs::symlink_status(installFolder() + "/.unzip-2-beta-" + uuid)));
        for (const std::string& path : users) {
            EXPECT_EQ(PlatformKit::readFile(path), "mine") << path;
        }
        EXPECT_EQ(PlatformKit::readFile(letter), "mine");
        EXPECT_EQ(PlatformKit::readFile(application + "/Contents/Info.plist"), "current");
        EXPECT_EQ(PlatformKit::readFile(installFolder() + "/2-beta/b.txt"), "b");
        EXPECT_FALSE(fs::exists(installFolder() + "/1-alpha"));
        for (const std::string& link : links) {
            fs::remove(link);
        }
    }
}

// An update of product 2 killed right after its exchange, as it leaves things: the new
// tree in place, the old one beside it under its staging name, the note naming the new
// tree and the record to write, the download, and the record still the old one. Each
// command that reads the support folder finishes it before it reads anything there.
TEST_F(LeftoversTest, EveryCommandThatReadsTheSupportFolderFinishesAKilledChangeFirst)
{
    ASSERT_EQ(run({"account", "sign-in", "--card", "c1"}).status, 0);
    ASSERT_EQ(run({"software", "install", "2"}).status, 0);
    const std::string product = installFolder() + "/2-beta";
    const std::string staging = installFolder() + "/.unzip-2-beta-0F0E0D0C-0B0A-4908-8706-050403020100";
    const std::string place = folderId() + "-2-beta";
    const std::string note = support() + "/install-" + place + ".pending";
    const std::string download = support() + "/Downloads/install-" + place + ".zip";

    int updates = 0;
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"account"}, std::vector<std::string>{"software", "show", "2"},
          std::vector<std::string>{"status"}}) {
        SCOPED_TRACE(joined(command));
        PlatformKit::JsonValue record = records().at(0);
        record["sizeBytes"] = ++updates;
        leaveKilledUpdate(staging, "new " + std::to_string(updates), record,
                          "B7E1C7A4-3C2E-4A59-9B0B-1F8C9B3C8E1" + std::to_string(updates));
        TestSupport::writeTestFile(download, "zip");

        const ToolRun ran = run(command);
        EXPECT_EQ(ran.status, 0) << ran.err;

        EXPECT_EQ(records(), PlatformKit::JsonValue::array({record}));
        EXPECT_EQ(PlatformKit::readFile(product + "/b.txt"), "new " + std::to_string(updates));
        for (const std::string& left : {note, staging, download}) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(left))) << "left over: " << left;
        }
    }
}

// The shared temporary folder holds anyone's files: the sweep picks our names out of the
// listing and looks up only those, never the others, however many there are (each look
// is logged by a preloaded library). The stale download of ours among them still goes.
TEST_F(LeftoversTest, TheSweepOfTheSharedTemporaryFolderLooksUpOnlyNamesOfOurs)
{
    ASSERT_EQ(run({"account", "sign-in", "--card", "c1"}).status, 0);
    const std::string temporary = home.file("tmp");
    const std::string ours = "varn-bundle-7-0F0E0D0C-0B0A-4908-8706-050403020100.zip";
    for (int i = 0; i < 300; ++i) {
        TestSupport::writeTestFile(temporary + "/unrelated-" + std::to_string(i), "theirs");
    }
    fs::create_directory(temporary + "/unrelated-folder");
    fs::create_symlink("/dev/null", temporary + "/unrelated-link");
    ASSERT_EQ(::mkfifo((temporary + "/unrelated-fifo").c_str(), 0600), 0);
    TestSupport::writeTestFile(temporary + "/varn-bundle-mine.zip", "mine");

    const std::string log = home.file("lookups.log");
    preload(ENTRY_LOOKUP_LOG_PATH);
    setEnv("ENTRY_LOOKUP_NAMES", "unrelated-*:varn-bundle-*");
    setEnv("ENTRY_LOOKUP_LOG", log);

    for (const std::vector<std::string>& command : {std::vector<std::string>{"status"},
                                                     std::vector<std::string>{"software", "list"}}) {
        SCOPED_TRACE(joined(command));
        TestSupport::writeTestFile(temporary + "/" + ours, "left");
        fs::last_write_time(temporary + "/" + ours, fs::file_time_type::clock::now() - std::chrono::hours(48));
        fs::remove(log);

        const ToolRun ran = run(command);
        EXPECT_EQ(ran.status, 0) << ran.err;

        std::set<std::string> looked;
        std::istringstream lines(PlatformKit::readFile(log).value_or(""));
        for (std::string name; std::getline(lines, name);) {
            looked.insert(name);
        }
        EXPECT_TRUE(looked.contains(ours)) << "the sweep's looks were not seen";
        for (const std::string& name : looked) {
            EXPECT_EQ(name, ours) << "looked up an entry not of ours";
        }
        EXPECT_FALSE(fs::exists(temporary + "/" + ours));
        EXPECT_EQ(PlatformKit::readFile(temporary + "/varn-bundle-mine.zip"), "mine");
        EXPECT_EQ(PlatformKit::readFile(temporary + "/unrelated-299"), "theirs");
    }
}

// Listing a shared temporary folder full of others' files costs as much as a command, and
// nothing of ours is made there any more: once a look there found nothing of ours it is
// not listed again, however often other programs add and remove their files. What is of
// ours but still kept (a fresh download, an archive a running install holds) is no such
// look: it is listed at every command until it goes, even when it becomes removable
// without the folder changing (it ages, its lock is let go).
TEST_F(LeftoversTest, ASharedTemporaryFolderIsListedAgainOnlyWhileSomethingOfOursIsThere)
{
    ASSERT_EQ(run({"account", "sign-in", "--card", "c1"}).status, 0);
    const std::string log = home.file("listings.log");
    preload(ENTRY_LOOKUP_LOG_PATH);
    setEnv("ENTRY_LOOKUP_NAMES", "tmp-*");
    setEnv("ENTRY_LOOKUP_LOG", log);
    const auto aged = [](const std::string& path) {
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(48));
    };
    struct Case {
        std::string name;
        std::vector<std::string> command;
        bool held;  // by a running install, else a download not a day old
    };
    const std::vector<Case> cases = {
        {"varn-bundle-7-0F0E0D0C-0B0A-4908-8706-050403020100.zip", {"status"}, false},
        {"fennex-7-0F0E0D0C-0B0A-4908-8706-050403020100.zip", {"software", "list"}, true},
    };
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const Case& c = cases[index];
        SCOPED_TRACE(c.name);
        // A temporary folder of its own, the file of ours in it before any look.
        const std::string folderName = "tmp-" + std::to_string(index);
        const std::string temporary = home.file(folderName);
        for (int i = 0; i < 300; ++i) {
            TestSupport::writeTestFile(temporary + "/unrelated-" + std::to_string(i), "theirs");
        }
        setEnv("TMPDIR", temporary);
        const auto lists = [&](const std::vector<std::string>& command) {
            fs::remove(log);
            const ToolRun ran = run(command);
            EXPECT_EQ(ran.status, 0) << ran.err;
            return PlatformKit::readFile(log).value_or("").find(folderName + "/\n") != std::string::npos;
        };
        const std::string path = temporary + "/" + c.name;
        TestSupport::writeTestFile(path, "ours");
        std::optional<PlatformKit::FileLock> running;
        if (c.held) {
            running.emplace(path, PlatformKit::FileLock::Mode::exclusive, 0600, std::chrono::milliseconds(0));
        }
        for (int kept = 0; kept < 3; ++kept) {
            EXPECT_TRUE(lists(c.command)) << "the folder went unlisted while a file of ours was kept there";
            EXPECT_TRUE(fs::exists(path));
        }
        if (c.held) {
            running.reset();
        } else {
            aged(path);
        }
        EXPECT_TRUE(lists(c.command));
        EXPECT_FALSE(fs::exists(path)) << "the removable file of ours was left";
        // The next look finds nothing of ours; no command after it lists the folder, however
        // other programs' files come and go.
        EXPECT_TRUE(lists(c.command));
        for (int change = 0; change < 3; ++change) {
            SCOPED_TRACE(change);
            TestSupport::writeTestFile(temporary + "/unrelated-new-" + std::to_string(change), "theirs");
            fs::remove(temporary + "/unrelated-" + std::to_string(change));
            EXPECT_FALSE(lists(change % 2 == 0 ? std::vector<std::string>{"status"}
                                               : std::vector<std::string>{"software", "list"}))
                << "listed again after another program's change";
        }
        EXPECT_EQ(PlatformKit::readFile(temporary + "/unrelated-299"), "theirs");
    }
}

// An update killed right after its exchange leaves the old tree under its staging name and
// the note; the next command, killed again while it deletes that tree, leaves it half
// deleted. Whichever command settles next (one that reads only the stores too) deletes
// the rest, and the new tree stays.
TEST_F(LeftoversTest, ATreeHalfDeletedByASecondKillGoesWithTheNextCommandThatSettles)
{
    ASSERT_EQ(run({"account", "sign-in", "--card", "c1"}).status, 0);
    ASSERT_EQ(run({"software", "install", "2"}).status, 0);
    const std::string product = installFolder() + "/2-beta";
    const std::string staging = installFolder() + "/.unzip-2-beta-0F0E0D0C-0B0A-4908-8706-050403020100";
    const std::string note = support() + "/install-" + folderId() + "-2-beta.pending";
    PlatformKit::JsonValue record = records().at(0);
    record["sizeBytes"] = 7;
    leaveKilledUpdate(staging, "new", record, "B7E1C7A4-3C2E-4A59-9B0B-1F8C9B3C8E10");
    for (int i = 0; i < 20; ++i) {
        TestSupport::writeTestFile(staging + "/old-" + std::to_string(i) + ".txt", "old");
    }
    TestSupport::writeTestFile(staging + "/kill-here", "old");

    const PlatformKit::EnvironmentMap plain = env;
    preload(KILL_AT_UNLINK_PATH);
    setEnv("KILL_AT_UNLINK_NAME", "kill-here");
    EXPECT_NE(run({"account"}).status, 0);
    ASSERT_TRUE(fs::exists(staging + "/kill-here")) << "the second kill did not come while the tree was deleted";
    env = plain;

    const ToolRun ran = run({"account"});
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_FALSE(fs::exists(fs::symlink_status(staging))) << "left over: " << staging;
    EXPECT_FALSE(fs::exists(fs::symlink_status(note)));
    EXPECT_EQ(PlatformKit::readFile(product + "/b.txt"), "new");
    EXPECT_EQ(records(), PlatformKit::JsonValue::array({record}));
}

// A job that gives every run a temporary folder of its own: the tool keeps what it learnt
// of at most one of them, not one file for each folder it ever looked into.
TEST_F(LeftoversTest, WhatIsKeptOfTheTemporaryFoldersLooksIsOneFileWhateverTheFolders)
{
    ASSERT_EQ(run({"account", "sign-in", "--card", "c1"}).status, 0);
    const auto looksKept = [&] {
        std::size_t kept = 0;
        for (const auto& entry : fs::directory_iterator(support())) {
            kept += TestSupport::isTemporaryFolderLook(entry.path().filename().string()) ? 1 : 0;
        }
        return kept;
    };
    for (int job = 0; job < 3; ++job) {
        const std::string temporary = home.file("tmp-of-job-" + std::to_string(job));
        fs::create_directories(temporary);
        setEnv("TMPDIR", temporary);
        // The first command's look finds nothing of ours there, and is kept.
        struct stat folder {};
        ASSERT_EQ(::stat(temporary.c_str(), &folder), 0);
        const std::string kept = "temporary-folder-looked-" + std::to_string(folder.st_dev) + "-"
            + std::to_string(folder.st_ino) + "-";
        const auto keptNow = [&] {
            for (const auto& entry : fs::directory_iterator(support())) {
                if (entry.path().filename().string().starts_with(kept)) {
                    return true;
                }
            }
            return false;
        };
        const ToolRun ran = run({"status"});
        ASSERT_EQ(ran.status, 0) << ran.err;
        ASSERT_TRUE(keptNow()) << "no look at " << temporary << " was kept";
        EXPECT_EQ(looksKept(), 1u);
    }
}

namespace {

// The test program started again with this variable set replaces a host application
// itself, as the command line does, and is killed as it deletes the working folder.
constexpr const char* hostReplacementChild = "DORVALE_TEST_HOST_REPLACEMENT";

// The release's zip from the disk, as a download leaves it in the temporary folder.
class ZipOnDisk final : public DorvaleCore::FennexZipDownloading {
public:
    explicit ZipOnDisk(std::string zip) : m_zip(std::move(zip)) {}

    PlatformKit::DownloadResponse download(const std::string& url) const override
    {
        const std::string file = m_zip + ".download";
        fs::copy_file(m_zip, file, fs::copy_options::overwrite_existing);
        return {.file = file, .response = PlatformKit::HTTPURLResponse{200, url}};
    }

private:
    std::string m_zip;
};

// What the child does: Viewer.app in `applications` replaced by the release in `zip`,
// its note and lock in `support`.
void replaceHostApplication(const std::string& support, const std::string& applications, const std::string& zip)
{
    const VarnCoreKit::DownloadEngine engine;
    const ZipOnDisk downloader(zip);
    const DorvaleCore::FennexHostInstall install(engine, downloader, support);
    install.apply({.name = "Viewer.app",
                   .bundleID = "net.kelvane.viewer",
                   .appPath = applications + "/Viewer.app",
                   .installedBuild = "1",
                   .publishedBuild = "2",
                   .enclosureURL = "https://cdn.example/viewer-2.zip",
                   .scanned = true});
}

}  // namespace

// A host application's replacement unpacks the release's whole zip into a working folder
// beside the application. Killed as it deletes that folder, after the old application
// went, it leaves the folder with its note, so the next command of any kind (one that
// reads only the stores too) finishes the deletion; the new application stays.
TEST_F(LeftoversTest, AHostReplacementKilledAsItsWorkingFolderGoesIsFinishedByTheNextCommand)
{
    if (const std::optional<std::string> paths = PlatformKit::environmentValue(hostReplacementChild)) {
        const auto [support, rest] = [&] {
            const std::size_t cut = paths->find('\n');
            return std::pair(paths->substr(0, cut), paths->substr(cut + 1));
        }();
        const std::size_t cut = rest.find('\n');
        replaceHostApplication(support, rest.substr(0, cut), rest.substr(cut + 1));
        ADD_FAILURE() << "not killed";
        return;
    }
    ASSERT_EQ(run({"account", "sign-in", "--card", "c1"}).status, 0);
    const std::string applications = home.file("Applications");
    const std::string zip = home.file("viewer-2.zip");
    const std::string plist = R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
                              "<key>CFBundleIdentifier</key><string>net.kelvane.viewer</string>"
                              "<key>CFBundleVersion</key><string>2</string></dict></plist>";
    // Beside the bundle in the zip: what the kill waits for, deleted with the folder.
    TestSupport::makeZip(zip, {{"Viewer.app/Contents/Info.plist", plist},
                               {"Viewer.app/Contents/MacOS/Viewer", "binary 2", std::nullopt, 0755},
                               {"kill-here", "read me"}});
    const auto workingFolders = [&] {
        std::vector<std::string> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(applications)) {
            if (entry.path().filename().string().starts_with(".unzip-Viewer.app-")) {
                found.push_back(entry.path().string());
            }
        }
        return found;
    };

    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"account"}, std::vector<std::string>{"software", "show", "1"}}) {
        SCOPED_TRACE(joined(command));
        fs::remove_all(applications + "/Viewer.app");
        DorvaleCoreTest::writeHostApp(applications, "Viewer.app",
                                      DorvaleCoreTest::hostAppInfo("net.kelvane.viewer", "1"));
        CommandKit::ProcessRun::Request child;
        child.executable = PlatformKit::currentExecutablePath();
        child.arguments = {"--gtest_filter=LeftoversTest.AHostReplacementKilledAsItsWorkingFolderGoesIsFinishedByTheNextCommand"};
        child.environment = env;
        child.environment[hostReplacementChild] = support() + "\n" + applications + "\n" + zip;
        child.environment["LD_PRELOAD"] = KILL_AT_UNLINK_PATH;
        child.environment["KILL_AT_UNLINK_NAME"] = "kill-here";
        const auto sanitizer = PlatformKit::environmentValue("ASAN_OPTIONS");
        child.environment["ASAN_OPTIONS"] = (sanitizer ? *sanitizer + ":" : std::string()) + "verify_asan_link_order=0";
        child.timeout = 240;
        const CommandKit::ProcessRun::Outcome killed = CommandKit::ProcessRun::run(child);
        const std::vector<std::string> left = workingFolders();
        ASSERT_EQ(left.size(), 1U) << killed.standardOutput << killed.standardError;
        ASSERT_TRUE(fs::exists(left.at(0) + "/kill-here")) << "the kill came as the working folder was deleted";
        ASSERT_FALSE(fs::exists(left.at(0) + "/Viewer.app")) << "the old application went first";

        const ToolRun next = run(command);
        EXPECT_EQ(next.status, 0) << next.err;
        EXPECT_EQ(workingFolders(), std::vector<std::string>{});
        EXPECT_EQ(PlatformKit::readFile(applications + "/Viewer.app/Contents/MacOS/Viewer"), "binary 2");
    }
}
