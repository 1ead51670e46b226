// State files that are not regular files of the user's: the tool reads them as unreadable,
// with one warning line, instead of waiting on a FIFO, reading a device without end or
// taking another user's word. Every file of ours (the stores, the credentials, the shelf
// policy, the preferences) is read so, and the user's own link to a file of theirs (a
// dotfile manager's) is that file, read and written behind the link.

#include "FifoFeeder.h"
#include "FileModes.h"
#include "StoreFixture.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/PropertyList.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <ostream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace DorvaleCLITest;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

class StateFilesTest : public StoreToolTest {
protected:
    // A store file of the support folder kept by a dotfile manager: `link` is what the
    // support folder's entry points to.
    struct LinkedStore {
        std::string name;
        std::string link;
    };

    // Signed in and product 7 installed, then each store moved into ~/dotfiles/varn and
    // linked in its place: one absolute link and two relative ones, as such managers make
    // either.
    std::vector<LinkedStore> linkStoresIntoDotfiles()
    {
        serveCatalogue({serveProduct(7, "Tool", {{"tool.txt", "v1"}})});
        EXPECT_EQ(run({"account", "sign-in", "--card", "c1"}).status, 0);
        EXPECT_EQ(run({"software", "install", "7"}).status, 0);
        fs::create_directories(dotfiles);
        const std::vector<LinkedStore> stores = {
            {"credentials.env", dotfiles + "/credentials.env"},
            {"installations.json", "../../../dotfiles/varn/installations.json"},
            {"folders.json", "../../../dotfiles/varn/folders.json"},
        };
        for (const LinkedStore& store : stores) {
            fs::rename(support + "/" + store.name, dotfiles + "/" + store.name);
            fs::create_symlink(store.link, support + "/" + store.name);
        }
        return stores;
    }

    const std::string support = home.file("Library/Application Support/Varn");
    const std::string dotfiles = home.file("dotfiles/varn");
};

TEST_F(StateFilesTest, AFifoOrADeviceInPlaceOfAStoreFileIsReadAsUnreadable)
{
    serveCatalogue({itemWithoutBundle(333, "Gamma", "Web", "web-app")});
    ASSERT_EQ(run({"account", "sign-in", "--card", "c1"}).status, 0);
    // What the same command takes with sound files: the time a slow machine needs.
    ASSERT_EQ(run({"software", "list", "--all"}).status, 0);
    const auto baselineStart = Clock::now();
    const ToolRun baseline = run({"software", "list", "--all"});
    const auto baselineTook = Clock::now() - baselineStart;
    ASSERT_EQ(baseline.status, 0) << baseline.err;

    struct Kind {
        const char* name;
        void (*make)(const std::string& path);
        const char* reason;
    };
    const Kind kinds[] = {
        {"FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "not a regular file"},
        {"link to /dev/zero", [](const std::string& path) { fs::create_symlink("/dev/zero", path); },
         "not a regular file"},
        // Its records would count as the user's: the tool would act on them.
        {"file of another user's",
         [](const std::string& path) {
             TestSupport::writeTestFile(path, "[\n\n]\n", 0644);
             ASSERT_EQ(::chown(path.c_str(), 4242, 4242), 0);
         },
         "owned by another user"},
    };
    for (const std::string file : {"installations.json", "folders.json"}) {
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(file + " as a " + kind.name);
            if (std::string_view(kind.name) == "file of another user's" && ::geteuid() != 0) {
                continue;  // only root can give a file to another user
            }
            const std::string path = support + "/" + file;
            fs::remove(path);
            kind.make(path);
            const auto started = Clock::now();
            const ToolRun result = run({"software", "list", "--all"});
            const auto took = Clock::now() - started;
            // A FIFO would hold the run until it is killed (60 s), /dev/zero until memory
            // ran out; a loaded machine may still make one run much slower than another.
            EXPECT_LT(took, 2 * baselineTook + std::chrono::seconds(1)) << "it did not wait on the file";
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(result.out, baseline.out);
            EXPECT_NE(result.err.find("warning: failed to load " + file + ": "), std::string::npos) << result.err;
            EXPECT_NE(result.err.find(kind.reason), std::string::npos) << result.err;
            fs::remove(path);
        }
    }
}

// In place of credentials.env or the shelf policy: a FIFO, a link to /dev/zero, another
// user's file linked in and a file too large. Each names a card of its own or puts a web
// product on the shelf; none is waited on or read, so the vault is never asked for that
// card and the shelf stays the default one. The user's own files are read as before.
// A credentials file or shelf policy that is not a bounded regular file of the user's,
// planted in one way.
struct PlantedFile {
    const char* name;
    void (*make)(const std::string& path, const std::string& contents, const std::string& theirs);
};

const PlantedFile plantedFiles[] = {
    {"FIFO", [](const std::string& path, const std::string&, const std::string&) {
         ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
     }},
    {"LinkToDevZero",
     [](const std::string& path, const std::string&, const std::string&) { fs::create_symlink("/dev/zero", path); }},
    {"HardLinkToAnotherUsersFile",
     [](const std::string& path, const std::string& contents, const std::string& theirs) {
         TestSupport::writeTestFile(theirs, contents, 0644);
         ASSERT_EQ(::chown(theirs.c_str(), 4242, 4242), 0);
         fs::create_hard_link(theirs, path);
     }},
    {"FileOfTheUsersTooLarge",
     [](const std::string& path, const std::string& contents, const std::string&) {
         // Well formed, with room to spare for any honest file of its kind.
         const std::size_t padding = path.ends_with(".json") ? 17 * 1024 * 1024 : 65 * 1024;
         const std::string filler =
             path.ends_with(".json") ? std::string(padding, ' ') : "#" + std::string(padding, '#') + "\n";
         TestSupport::writeTestFile(path, filler + contents, 0600);
     }},
};

void PrintTo(const PlantedFile& kind, std::ostream* stream)
{
    *stream << kind.name;
}

// Each planted kind is a test of its own: every run of the tool costs seconds under the
// sanitizers, and a busy machine multiplies that.
class CredentialsAndShelfPolicyTest : public StoreToolTest, public ::testing::WithParamInterface<PlantedFile> {
protected:
    void SetUp() override
    {
        StoreToolTest::SetUp();
        if (::geteuid() != 0) {
            GTEST_SKIP() << "only root can give a file to another user";
        }
        serveCatalogue({serveProduct(333, "Gamma", {{"g.txt", "g"}}, "web-app")});
        ASSERT_EQ(run({"account", "sign-in", "--card", "c1"}).status, 0);
    }

    const std::string support = home.file("Library/Application Support/Varn");
    const std::string credentials = support + "/credentials.env";
    const std::string policy = support + "/catalog-shelf-policy.json";
    const std::string onShelf = R"({"products":{"333":{"sellable":true}}})";
    const std::string defaultShelf = "software list=0 (installable · consumer shelf · zip 1/1 · consumer 0)\n";
};

TEST_F(CredentialsAndShelfPolicyTest, TheUsersOwnPolicyPutsTheProductOnTheShelf)
{
    TestSupport::writeTestFile(policy, onShelf, 0600);
    const ToolRun listed = run({"software"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_TRUE(listed.out.starts_with("software list=1 (installable · consumer shelf · zip 1/1 · consumer 1)\n"))
        << listed.out;
}

TEST_P(CredentialsAndShelfPolicyTest, AreReadOnlyAsBoundedFilesOfTheUsers)
{
    const PlantedFile& kind = GetParam();
    const std::string planted = "VARN_VAULT_CREDENTIAL_ID=planted\nVARN_BASE_URL=" + server.baseURL() + "\n";
    const std::string theirs = home.file("theirs/file");
    const std::string ownCredentials = *PlatformKit::readFile(credentials);
    {
        SCOPED_TRACE("credentials.env");
        fs::remove(credentials);
        kind.make(credentials, planted, theirs);
        fs::remove(home.file("vault.log"));
        const ToolRun result = run({"software"});
        EXPECT_EQ(PlatformKit::readFile(home.file("vault.log")).value_or("").find("planted"), std::string::npos);
        EXPECT_EQ(result.err.find("warning: failed to read credentials: "), 0U) << result.err;
        EXPECT_EQ(result.err.find("warning: failed to read credentials: ", 1), std::string::npos) << result.err;
        fs::remove(credentials);
        TestSupport::writeTestFile(credentials, ownCredentials, 0600);
        fs::remove_all(home.file("theirs"));
    }
    {
        SCOPED_TRACE("catalog-shelf-policy.json");
        kind.make(policy, onShelf, theirs);
        const ToolRun result = run({"software"});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE(result.out.starts_with(defaultShelf)) << result.out;
        EXPECT_EQ(result.err, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Planted, CredentialsAndShelfPolicyTest, ::testing::ValuesIn(plantedFiles),
                         [](const ::testing::TestParamInfo<PlantedFile>& info) { return info.param.name; });

// A dotfile manager keeps the user's files elsewhere and links them in: the credentials and
// the stores behind the user's own links are read as they are (still signed in, the
// installation counted) and written behind them, the links staying.
TEST_F(StateFilesTest, TheUsersOwnLinksToTheirFilesAreReadAndWrittenThrough)
{
    const std::vector<LinkedStore> files = linkStoresIntoDotfiles();
    ASSERT_FALSE(HasFailure());

    const ToolRun listed = run({"software", "list", "--all"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.err, "");
    EXPECT_NE(listed.out.find("  7     installed"), std::string::npos) << listed.out;

    ASSERT_EQ(run({"account", "sign-in", "--card", "c2"}).status, 0);
    ASSERT_EQ(run({"software", "uninstall", "7"}).status, 0);
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        EXPECT_TRUE(fs::is_symlink(support + "/" + file.name));
        EXPECT_EQ(fs::read_symlink(support + "/" + file.name), file.link);
    }
    EXPECT_NE(PlatformKit::readFile(dotfiles + "/credentials.env").value_or("").find("VARN_VAULT_CREDENTIAL_ID=c2\n"),
              std::string::npos);
    EXPECT_EQ(PlatformKit::readFile(dotfiles + "/installations.json").value_or("{").find('{'), std::string::npos)
        << "the record went from the file behind the link";
    const ToolRun after = run({"software", "list", "--all"});
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_EQ(after.err, "");
    EXPECT_NE(after.out.find("  7     notInstalled"), std::string::npos) << after.out;
}

// The temporary copies of a file in `folder` (".<name>.tmp-…"), as a save makes them.
std::size_t temporaryCopies(const std::string& folder, const std::string& name)
{
    std::size_t copies = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        copies += entry.path().filename().string().starts_with("." + name + ".tmp-") ? 1 : 0;
    }
    return copies;
}

// A save killed with its copy written and not yet in place leaves the copy where it was
// made: beside the file the user's link leads to. The next command, even one that only
// reads the stores, removes it and says what it was; the link and the file behind it stay.
TEST_F(StateFilesTest, WhatAKilledSaveLeftBesideTheLinksFileGoesWithTheNextCommand)
{
    const std::vector<LinkedStore> stores = linkStoresIntoDotfiles();
    ASSERT_FALSE(HasFailure());
    const std::string credentials = *PlatformKit::readFile(dotfiles + "/credentials.env");
    const struct {
        std::string store;
        std::vector<std::string> save;
    } cases[] = {
        {"credentials.env", {"account", "sign-in", "--card", "c2"}},
        {"installations.json", {"software", "uninstall", "7"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.store);
        const PlatformKit::EnvironmentMap plain = env;
        preload(KILL_AT_RENAME_PATH);
        setEnv("KILL_AT_RENAME_FROM", "." + c.store + ".tmp-*");
        EXPECT_NE(run(c.save).status, 0);
        env = plain;
        ASSERT_EQ(temporaryCopies(dotfiles, c.store), 1U) << "the kill came with the copy written";

        const ToolRun next = run({"account"});
        EXPECT_EQ(next.status, 0) << next.err;
        EXPECT_EQ(temporaryCopies(dotfiles, c.store), 0U);
        EXPECT_NE(next.err.find("note: removed 1 temporary copy(ies) of " + c.store + " left by interrupted saves, "),
                  std::string::npos)
            << next.err;
        EXPECT_TRUE(fs::is_symlink(support + "/" + c.store));
    }
    // The card the killed save was writing never reached the file.
    EXPECT_EQ(PlatformKit::readFile(dotfiles + "/credentials.env"), credentials);
    for (const LinkedStore& store : stores) {
        EXPECT_EQ(fs::read_symlink(support + "/" + store.name), store.link) << store.name;
    }
}

// A credentials copy is said as what it is, apart from the leftovers of installs.
TEST_F(StateFilesTest, ASweptCredentialsCopyIsSaidAsACopyOfItsFile)
{
    serveCatalogue({itemWithoutBundle(333, "Gamma", "Web", "web-app")});
    ASSERT_EQ(run({"account", "sign-in", "--card", "c1"}).status, 0);
    TestSupport::writeTestFile(support + "/.credentials.env.tmp-AbCdEf4567", "left by a kill", 0600);
    const ToolRun next = run({"account"});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(next.err, "note: removed 1 temporary copy(ies) of credentials.env left by interrupted saves, freeing 14 "
                        "bytes\n");
}

// A save whose link cannot be looked at (the disk fails there once, as the save holds
// its lock) cannot tell the user's own link from another's: it fails with one line, and
// the link and the file behind it stay as they were.
TEST_F(StateFilesTest, ASaveThatCannotCheckItsLinkFailsAndChangesNothing)
{
    const std::vector<LinkedStore> stores = linkStoresIntoDotfiles();
    ASSERT_FALSE(HasFailure());
    const std::string link = support + "/credentials.env";
    const std::optional<std::string> before = PlatformKit::readFile(dotfiles + "/credentials.env");
    const std::string faultLog = home.file("open-fault.log");
    preload(OPEN_FAULT_PATH);
    setEnv("OPEN_FAULT_NAME", "credentials.env");
    setEnv("OPEN_FAULT_AFTER", "credentials.env.lock");
    setEnv("OPEN_FAULT_LOG", faultLog);
    const ToolRun saved = run({"account", "sign-in", "--card", "c2"});

    EXPECT_NE(PlatformKit::readFile(faultLog).value_or("").find("failed the look at "), std::string::npos)
        << "the fault was reached";
    EXPECT_NE(saved.status, 0) << saved.out;
    EXPECT_TRUE(saved.err.starts_with("error: ")) << saved.err;
    EXPECT_EQ(std::count(saved.err.begin(), saved.err.end(), '\n'), 1) << saved.err;
    EXPECT_NE(saved.err.find("Input/output error"), std::string::npos) << saved.err;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), stores.at(0).link);
    EXPECT_EQ(PlatformKit::readFile(dotfiles + "/credentials.env"), before);
    EXPECT_EQ(temporaryCopies(dotfiles, "credentials.env") + temporaryCopies(support, "credentials.env"), 0U);
}

// The preferences are read as the stores are. In place of their file a FIFO is not waited
// on (a writer waiting there would hand over a language of its own), a link to a device is
// not read without end, and a file over the bound or another user's is not read: the note
// follows the environment. The user's own link to a file of theirs is read.
TEST_F(StateFilesTest, ThePreferencesAreReadAsTheStoresAre)
{
    const std::string preferences = home.file("Library/Preferences/net.kelvane.dorvale.plist");
    const std::string kept = home.file("dotfiles/dorvale.plist");
    PlatformKit::writePropertyList(kept, {{"app.language", "ko"}});
    const std::string korean = *PlatformKit::readFile(kept);
    fs::create_directories(fs::path(preferences).parent_path());
    env["LANG"] = "C";
    struct Case {
        std::string name;
        std::function<void()> plant;
        std::string note;
        bool rootOnly = false;
    };
    const std::vector<Case> cases = {
        {"the user's own link", [&] { fs::create_symlink(kept, preferences); }, koreanNote()},
        {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", preferences); }, englishNote()},
        {"a file over the bound",
         [&] { TestSupport::writeTestFile(preferences, korean + std::string(2 * 1024 * 1024, '\n'), 0600); },
         englishNote()},
        {"another user's file",
         [&] {
             TestSupport::writeTestFile(preferences, korean, 0644);
             ASSERT_EQ(::chown(preferences.c_str(), 4242, 4242), 0);
         },
         englishNote(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.rootOnly && ::geteuid() != 0) {
            continue;  // only root can give a file to another user
        }
        c.plant();
        const ToolRun result = run({"--help"});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, usageText() + c.note);
        fs::remove(preferences);
    }
    {
        SCOPED_TRACE("a FIFO");
        const TestSupport::FifoFeeder fifo(preferences, korean);
        const ToolRun result = run({"--help"});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, usageText() + englishNote());
    }
}

}  // namespace

namespace {

// A preferences folder that others can write to, as the user left it.
struct RefusedPreferences {
    const char* name;
    mode_t mode;
    gid_t group;  ///< -1: the user's own
    const char* remedy;
};

}  // namespace

// The user's Korean setting in a Preferences folder that others can write to (sticky, or
// shared with a group) is not read: each command says so once, with what to change, and goes
// on in English; the folder keeps the mode the user gave it.
TEST_F(StateFilesTest, ARefusedPreferencesFolderIsSaidOnceWithItsRemedy)
{
    serveCatalogue({itemWithoutBundle(333, "Gamma", "Web", "web-app")});
    ASSERT_EQ(run({"account", "sign-in", "--card", "c1"}).status, 0);
    const std::string folder = home.file("Library/Preferences");
    const ToolRun english = run({"software", "list", "--all"});
    ASSERT_EQ(english.status, 0) << english.err;
    PlatformKit::writePropertyList(folder + "/net.kelvane.dorvale.plist", {{"app.language", "ko"}});
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    const ToolRun korean = run({"software", "list", "--all"});
    ASSERT_NE(korean.out.find("웹 앱"), std::string::npos) << "the setting is Korean: " << korean.out;
    ASSERT_NE(english.out, korean.out);

    constexpr gid_t sharedGroup = 4243;
    const RefusedPreferences cases[] = {
        {"sticky and open to all", 01777, static_cast<gid_t>(-1), "chmod o-w "},
        {"shared with a group", 02775, sharedGroup, "chmod g-w "},
    };
    for (const RefusedPreferences& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.group != static_cast<gid_t>(-1) && (::geteuid() != 0 || ::getgrgid(c.group) != nullptr)) {
            continue;  // only root can give the folder to a group no one else is in
        }
        ASSERT_EQ(::chown(folder.c_str(), static_cast<uid_t>(-1), c.group), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
        const std::string line = "warning: Refusing " + folder + ": others can write to it (" + c.remedy + folder
            + "); the preferences in it are not read\n";
        const ToolRun listed = run({"software", "list", "--all"});
        EXPECT_EQ(listed.status, 0) << listed.err;
        EXPECT_EQ(listed.out, english.out);
        EXPECT_EQ(listed.err, line);
        const ToolRun account = run({"account"});
        EXPECT_EQ(account.status, 0) << account.err;
        EXPECT_EQ(account.err, line);
        // The entry's own answers read the language too.
        const ToolRun help = run({"help"});
        EXPECT_EQ(help.status, 0) << help.err;
        EXPECT_EQ(help.err, line);
        const ToolRun misuse = run({"frobnicate"});
        EXPECT_EQ(misuse.status, 64);
        EXPECT_TRUE(misuse.err.starts_with(line)) << misuse.err;
        EXPECT_EQ(misuse.err.find(line, line.size()), std::string::npos) << misuse.err;
        EXPECT_EQ(modeOf(folder), c.mode);
        ASSERT_EQ(::chown(folder.c_str(), static_cast<uid_t>(-1), ::getegid()), 0);
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    }
}
