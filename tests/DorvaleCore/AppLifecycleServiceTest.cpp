/*
 * Drives the app lifecycle service through installing, updating, listing, uninstalling, rolling
 * back and opening apps, with real child processes and real files inside a temporary home. A Fleet
 * builds one such world: a monorepo holding one app, an empty applications folder, a table of
 * tools and a service over them. Tests place scripts and bundles first, call the service, then
 * compare the whole result, the log the fake tool wrote and the state of the disk. RollbackWorld
 * adds two kept bundles with many files and whole-tree snapshots, so that a rollback that is
 * killed or made to fail can be shown to leave one complete bundle.
 */
#include "DorvaleCore/AppLifecycleService.h"

#include "CommandKit/ProcessCommandRunner.h"
#include "LocalizationKit/CLILocalization.h"
#include "PlatformKit/FileSystem.h"
#include "VarnCoreKit/DownloadEngine.h"
#include "PlatformKit/Json.h"
#include "PlatformKit/UserDefaults.h"

#include "ChildProcess.h"
#include "KillSoak.h"
#include "PermissionBitsObeyed.h"
#include "ZipFixture.h"
#include "FleetFixture.h"
#include "ServiceFixture.h"
#include "TempHome.h"
#include "TemporaryFolderLookName.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>
#include <sys/stat.h>

using namespace DorvaleCore;
using LocalizationKit::CLILocalization::format;
using LocalizationKit::CLILocalization::string;
using TestSupport::writeTestFile;
namespace fs = std::filesystem;

namespace {

// A temporary home with a monorepo, an applications folder, fake tools and a service
// over them. Made inside a test, so a table of cases can have one fresh world each.
struct Fleet {
    // With `withRoot` false the catalog gets no root and a finder that finds none, so it cannot
    // come across a monorepo by itself. The app below is still written under `root`, but that
    // catalog is not told of it.
    explicit Fleet(std::optional<std::string> forcedRoot = std::nullopt, bool withRoot = true)
        : root(forcedRoot.value_or(home.file("mono")))
        , applications(home.file("Applications"))
        , service(runner,
                  withRoot ? LibraryCatalog(root, std::vector<std::string>{applications})
                           : LibraryCatalog(std::nullopt, std::vector<std::string>{applications},
                                            [] { return std::optional<std::string>(); }),
                  [this](const std::string& word) {
                      // The table is searched at each call, so a tool registered after
                      // construction is found. The lambda holds `this`, so a Fleet must stay where
                      // it was built.
                      const auto it = tools.find(word);
                      return it == tools.end() ? std::nullopt : std::optional<std::string>(it->second);
                  },
                  workspace, home.file("Ordwin.app/Contents/MacOS/Ordwin"))
    {
        // The monorepo offers Pendrel 2.0. Tests that install bundle 1.0 therefore have an update
        // pending, and the short name "pendrel" resolves to the id "pendrel-tarko".
        FleetFixture::writeApp(root, "pendrel-tarko",
                               {{"CFBundleDisplayName", "Pendrel"},
                                {"CFBundleShortVersionString", "2.0"},
                                {"CFBundleIdentifier", "net.kelvane.pendrel"}});
        // The fake tool is started as a child process and learns from this variable where to log;
        // runs() reads the same file.
        home.setEnv("FAKE_TOOL_LOG", home.file("tool.log"));
    }

    // A shell script that runs `body`, then hands over to the fake tool.
    std::string writeScript(const std::string& path, const std::string& body)
    {
        // FAKE_TOOL_PATH is a string literal joined in by the preprocessor. A body that calls
        // `exit` does not get as far as `exec`, so that run leaves no line in the tool log. Mode
        // 0755 makes the script startable.
        writeTestFile(path, "#!/bin/sh\n" + body + "\nexec '" FAKE_TOOL_PATH "' \"$@\"\n", 0755);
        return path;
    }
    // Registers the script under the word the service looks up. An empty body passes straight on
    // to the fake tool, which is how tests get a plain successful install.
    void installOrdwin(const std::string& body) { tools["ordwin"] = writeScript(home.file("bin/ordwin"), body); }

    std::string installBundle(const std::string& name, const std::string& version)
    {
        // Answers the path of the bundle, which tests compare with the paths the service puts in
        // its messages and logs.
        return FleetFixture::writeBundle(applications, name,
                                         {{"CFBundleShortVersionString", version}, {"CFBundleVersion", "1700000000"}});
    }

    // The runs of the fake tool, each as its arguments.
    [[nodiscard]] std::vector<std::string> runs() const
    {
        // Each run is one line with its arguments parted by the byte 0x1f, shown here as a space.
        // An argument that itself holds spaces therefore reads like several. A log that does not
        // exist yields no runs.
        std::vector<std::string> lines;
        const std::string text = PlatformKit::readFile(home.file("tool.log")).value_or("");
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find('\n', start);
            std::string line = text.substr(start, end - start);
            std::replace(line.begin(), line.end(), '\x1f', ' ');
            lines.push_back(line);
            // A last line without a line break has `end` at npos; substr then takes the rest, and
            // the start is moved to the end of the text so the loop stops.
            start = end == std::string::npos ? text.size() : end + 1;
        }
        return lines;
    }

    // The order of these members matters. `root` and `applications` are made from `home`, and
    // `service` is given the runner, the tool table through its lambda, and the workspace, so it
    // is built last and destroyed first.
    TestSupport::TempHome home;
    std::string root;
    std::string applications;
    std::map<std::string, std::string> tools;
    CommandKit::ProcessCommandRunner runner;
    DorvaleCoreTest::FakeWorkspace workspace;
    AppLifecycleService service;
};

// Builds an expected result to compare whole. The log is empty unless given, so a comparison
// without one also checks that the service reported no log.
VarnLifecycleResult result(bool ok, std::string action, std::string appID, std::string message, std::string log = {})
{
    return {.ok = ok, .action = std::move(action), .appID = std::move(appID), .message = std::move(message), .log = std::move(log)};
}

// An install's message as update words it.
std::string updateWording(const std::string& message)
{
    // Only the message is used, so the id "x" is a filler.
    return AppLifecycleService::wordedAsUpdate(result(true, "install", "x", message)).message;
}

// Each case chooses which of the tool and the application exist and how they fail, and so forces
// one path through the tries. The case "login shell after a failure" shows the fallback: the
// script exits 1 while TARKO_APP_MONO_ROOT is empty, and the second try, which exports it,
// succeeds.
TEST(AppLifecycleServiceTest, InstallTriesTheToolThenTheLoginShellThenTheApplication)
{
    // Expected texts are looked up by key rather than spelled out, so rewording a message does not
    // break the cases.
    const std::string installed = format("AppLifecycleService.message-4", {"Pendrel"});
    const std::string failed = string("AppLifecycleService.message-17");
    const struct {
        const char* name;
        std::optional<std::string> tool;         // body of the fake ordwin
        std::optional<std::string> application;  // body of the build tool application's executable
        // The log belongs to the try that succeeded, standard output before standard error: "out"
        // and "err" give "outerr". The word "first" echoed by the failed try is absent, and when
        // every try fails the log is empty.
        VarnLifecycleResult expected;
        std::vector<std::string> runs;
    } cases[] = {
        {"first try", "export FAKE_TOOL_STDOUT=out FAKE_TOOL_STDERR=err", std::nullopt,
         result(true, "install", "pendrel-tarko", installed, "outerr"), {"install pendrel-tarko release"}},
        {"login shell after a failure",
         "[ -n \"$TARKO_APP_MONO_ROOT\" ] || { echo first; exit 1; }\nexport FAKE_TOOL_PRINT_ENV=TARKO_APP_MONO_ROOT",
         std::nullopt, result(true, "install", "pendrel-tarko", installed, "TARKO_APP_MONO_ROOT=<root>\n"),
         {"install pendrel-tarko release"}},
        {"every try fails", "echo noise; exit 1", "echo noise; exit 2", result(false, "install", "pendrel-tarko", failed),
         {}},
        {"only the application", std::nullopt, "export FAKE_TOOL_STDOUT=app", result(true, "install", "pendrel-tarko", installed, "app"),
         {"install pendrel-tarko release"}},
        {"nothing to run", std::nullopt, std::nullopt, result(false, "install", "pendrel-tarko", failed), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world for each case keeps one case's tool log and scripts out of the next.
        Fleet fleet;
        if (c.tool) {
            fleet.installOrdwin(*c.tool);
        }
        if (c.application) {
            // This is the path the Fleet gave the service as the build tool application's
            // executable. Writing nothing there leaves that last try with nothing to start.
            fleet.writeScript(fleet.home.file("Ordwin.app/Contents/MacOS/Ordwin"), *c.application);
        }
        // The root is known only once the Fleet exists, so the table holds the placeholder
        // "<root>", six characters long, which is replaced in a copy.
        VarnLifecycleResult expected = c.expected;
        if (const auto at = expected.log.find("<root>"); at != std::string::npos) {
            expected.log.replace(at, 6, fleet.root);
        }
        EXPECT_EQ(fleet.service.install("pendrel", "release"), expected);
        EXPECT_EQ(fleet.runs(), c.runs) << "the fake tool logs only the runs that reach it";
    }
}

// Checks the quoting twice: first as text, then by letting a shell read it back.
TEST(AppLifecycleServiceTest, LoginShellTextQuotesEveryValue)
{
    EXPECT_EQ(AppLifecycleService::loginShellCommand("/src/mono", "/opt/homebrew/bin/ordwin", "pendrel-tarko", "release"),
              "export TARKO_APP_MONO_ROOT='/src/mono'; '/opt/homebrew/bin/ordwin' install 'pendrel-tarko' 'release'");
    // A single quote cannot be escaped inside single quotes, so each one closes the string, adds
    // an escaped quote and opens it again: it's becomes 'it'\''s'.
    EXPECT_EQ(AppLifecycleService::loginShellCommand("/src/it's", "/t/o'rd", "o'brien-tarko", "re'l"),
              "export TARKO_APP_MONO_ROOT='/src/it'\\''s'; '/t/o'\\''rd' install 'o'\\''brien-tarko' 're'\\''l'");

    // Through a real login shell, a hostile root reaches the tool as it is and runs nothing.
    TestSupport::TempHome outer;
    // Each marker is a file that would appear if one part of the text were run as a command: 1 for
    // the dollar form, 2 for the backquotes, 3 for what follows the semicolon in the root, 4 for
    // the one in the configuration.
    const auto marker = [&](int n) { return outer.file("pwned" + std::to_string(n)); };
    const std::string root =
        outer.file("mono 'it''s' $(touch " + marker(1) + ") `touch " + marker(2) + "`; touch " + marker(3));
    const std::string config = "release; touch " + marker(4);
    Fleet fleet(root);
    // The direct try exits 1 for want of the variable, which makes the install go through the
    // login shell, the path under test here.
    fleet.installOrdwin("[ -n \"$TARKO_APP_MONO_ROOT\" ] || exit 1\nexport FAKE_TOOL_PRINT_ENV=TARKO_APP_MONO_ROOT");
    const auto done = fleet.service.install("pendrel-tarko", config);
    EXPECT_TRUE(done.ok) << done.message;
    EXPECT_EQ(done.log, "TARKO_APP_MONO_ROOT=" + root + "\n");
    // The configuration arrives as one argument; its spaces look the same as the separators that
    // runs() puts in.
    EXPECT_EQ(fleet.runs(), (std::vector<std::string>{"install pendrel-tarko " + config}));
    for (int n = 1; n <= 4; ++n) {
        EXPECT_FALSE(PlatformKit::fileExists(marker(n))) << n;
    }
}

// The limit counts characters as a reader sees them, neither bytes nor code points. The accented
// log has 4000 characters in 12000 bytes and 8000 code points and stays whole, while 4001 plain
// letters lose one and gain the truncation note.
TEST(AppLifecycleServiceTest, LogIsCutAtFourThousandCharacters)
{
    const std::string accented = "e\xCC\x81";  // one character, two code points
    std::string accentedLog;
    for (int i = 0; i < 4000; ++i) {
        accentedLog += accented;
    }
    const struct {
        std::string output;
        std::string log;
    } cases[] = {
        {std::string(4000, 'o'), std::string(4000, 'o')},
        {std::string(4001, 'o'), std::string(4000, 'o') + "\n…(truncated)"},
        {accentedLog, accentedLog},
        {accentedLog + "xyz", accentedLog + "\n…(truncated)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output.size());
        Fleet fleet;
        fleet.installOrdwin("");
        // The output goes through the environment, which the tool inherits, so no text has to be
        // quoted into the script.
        fleet.home.setEnv("FAKE_TOOL_STDOUT", c.output);
        EXPECT_EQ(fleet.service.install("pendrel-tarko", "release").log, c.log);
    }
}

// Covers the answers that need little or no work from the tool: unknown names, wording, empty
// batches and a catalog without a monorepo.
TEST(AppLifecycleServiceTest, RefusalsUpdatesAndBatches)
{
    {
        Fleet fleet;
        fleet.installOrdwin("");
        // An unknown name comes back exactly as typed, spaces included. A known one is trimmed and
        // replaced by its full id, as the update of " pendrel " shows next.
        EXPECT_EQ(fleet.service.install("  nope ", "release"),
                  result(false, "install", "  nope ", string("AppLifecycleService.message")));
        const auto updated = fleet.service.update(" pendrel ", "release");
        EXPECT_EQ(updated, result(true, "update", "pendrel-tarko", updateWording(format("AppLifecycleService.message-4", {"Pendrel"}))));
        const std::string done = string("common.installDone");
        const std::string word = string("AppLifecycleService.label");
        // Both occurrences of the phrase are replaced, not just the first, and the action changes
        // with them.
        EXPECT_EQ(AppLifecycleService::wordedAsUpdate(result(true, "install", "a", "x " + done + " y " + done)),
                  result(true, "update", "a", "x " + word + " y " + word));
        EXPECT_EQ(AppLifecycleService::wordedAsUpdate(result(false, "install", "a", done, "log")),
                  result(false, "update", "a", done, "log"))
            << "a failure keeps its message";
        EXPECT_EQ(fleet.service.update("nope", "release"), result(false, "update", "nope", string("AppLifecycleService.message")));

        // An empty batch is a success with a single result whose id is "*", so a caller gets at
        // least one line to show.
        EXPECT_EQ(fleet.service.batchInstall({}, "release"),
                  std::vector{result(true, "batch-install", "*", string("AppLifecycleService.message-5"))});
        EXPECT_EQ(fleet.service.batchUninstall({}, true),
                  std::vector{result(true, "batch-uninstall", "*", string("AppLifecycleService.message-5"))});
        // One bad name does not stop a batch: each name gets its own result, in the order given.
        const auto batch = fleet.service.batchInstall({"pendrel", "nope"}, "release");
        ASSERT_EQ(batch.size(), 2u);
        EXPECT_TRUE(batch[0].ok);
        EXPECT_EQ(batch[1], result(false, "install", "nope", string("AppLifecycleService.message")));
        // Pendrel is known here, but the fake tool put no bundle in the applications folder, so
        // there is nothing to uninstall.
        EXPECT_EQ(fleet.service.batchUninstall({"pendrel"}, false),
                  std::vector{result(false, "uninstall", "pendrel-tarko", string("AppLifecycleService.message-10"))});
    }
    {
        Fleet fleet(std::nullopt, false);  // no monorepo: the installed-only rows
        fleet.installOrdwin("");
        // The refusal comes before any tool is started, even though one is registered; the empty
        // run log below proves it.
        EXPECT_EQ(fleet.service.install("Pendrel", "release"),
                  result(false, "install", "Pendrel", string("AppLifecycleService.message-2")));
        EXPECT_TRUE(fleet.runs().empty());
    }
}

TEST(AppLifecycleServiceTest, ListsWithWhereTheListCameFrom)
{
    Fleet fleet;
    const auto status = fleet.service.list();
    EXPECT_EQ(status.catalogSource, "monorepo+local");
    EXPECT_EQ(status.repoRoot, fleet.root);
    ASSERT_EQ(status.apps.size(), 1u);
    EXPECT_EQ(status.apps[0].id, "pendrel-tarko");

    // Nothing is installed in this second world, yet the list has three rows, so a row does not
    // imply that a bundle exists.
    Fleet offline(std::nullopt, false);
    const auto installedOnly = offline.service.list();
    EXPECT_EQ(installedOnly.catalogSource, "installed-only");
    EXPECT_EQ(installedOnly.repoRoot, std::nullopt);
    EXPECT_EQ(installedOnly.apps.size(), 3u);
}

// Pendrel is installed at 1.0 while the monorepo has 2.0, so it is taken. Brisolt is in the
// monorepo but not installed, so it is passed over, even when named in the filter.
TEST(AppLifecycleServiceTest, UpdateAllTakesOnlyWhatNeedsIt)
{
    Fleet fleet;
    FleetFixture::writeApp(fleet.root, "brisolt-tarko", {{"CFBundleDisplayName", "Brisolt"}, {"CFBundleShortVersionString", "1.0"}});
    fleet.installBundle("Pendrel", "1.0");
    fleet.installOrdwin("");
    const std::string updated = updateWording(format("AppLifecycleService.message-4", {"Pendrel"}));
    EXPECT_EQ(fleet.service.updateAll("release"), std::vector{result(true, "update", "pendrel-tarko", updated)});
    EXPECT_EQ(fleet.service.updateAll("release", std::vector<std::string>{"brisolt-tarko"}),
              std::vector{result(true, "update-all", "*", string("AppLifecycleService.message-9"))})
        << "not installed: nothing to update";
    // One logged run after both calls shows that the filtered call started no tool.
    EXPECT_EQ(fleet.runs(), std::vector<std::string>{"install pendrel-tarko release"});
}

// The second argument of uninstall chooses between the trash (true) and deletion (false).
TEST(AppLifecycleServiceTest, UninstallDeletesOrTrashesButNeverTheHub)
{
    Fleet fleet;
    FleetFixture::writeApp(fleet.root, "dorvale-tarko", {{"CFBundleName", "Dorvale"}});
    const std::string hub = fleet.installBundle("Dorvale", "1.0");
    // The hub is installed, so this refusal is about which app it is, not about a bundle that
    // cannot be found.
    EXPECT_EQ(fleet.service.uninstall("dorvale", true),
              result(false, "uninstall", "dorvale-tarko", string("AppLifecycleService.message-11")));
    EXPECT_TRUE(PlatformKit::fileExists(hub));

    EXPECT_EQ(fleet.service.uninstall("pendrel", true),
              result(false, "uninstall", "pendrel-tarko", string("AppLifecycleService.message-10")));
    const std::string bundle = fleet.installBundle("Pendrel", "2.0");
    // On success the log carries the path of the removed bundle.
    EXPECT_EQ(fleet.service.uninstall("pendrel", false),
              result(true, "uninstall", "pendrel-tarko", format("AppLifecycleService.message-14", {bundle}), bundle));
    EXPECT_FALSE(PlatformKit::fileExists(bundle));

    fleet.installBundle("Pendrel", "2.0");
    // The trashing runs in a child process, whose memory the test does not share, so the result
    // travels back as JSON text and is parsed below.
    const std::string trashed = TestSupport::inChildProcess(
        [&] { return PlatformKit::writeJson(fleet.service.uninstall("Pendrel", true).toJson()); });
    EXPECT_EQ(VarnLifecycleResult::fromJson(PlatformKit::parseJson(trashed)),
              result(true, "uninstall", "pendrel-tarko", format("AppLifecycleService.message-12", {bundle}), bundle));
    EXPECT_FALSE(PlatformKit::fileExists(bundle));
    // The trash lies under the temporary home, and the bundle must be there with its contents, not
    // merely gone from the applications folder.
    EXPECT_TRUE(PlatformKit::fileExists(fleet.home.file(".local/share/Trash/files/Pendrel.app/Contents/Info.plist")));
}

TEST(AppLifecycleServiceTest, RollbackCandidatesAreSiblingsThenCacheOncePerPath)
{
    Fleet fleet;
    fleet.installBundle("Pendrel", "2.0");
    writeTestFile(fleet.applications + "/Pendrel.app.bak/Contents/Info.plist",
                  FleetFixture::plist({{"CFBundleShortVersionString", "1.0"}}));
    writeTestFile(fleet.applications + "/Pendrel.app.old/readme", "no plist");
    writeTestFile(fleet.applications + "/Pendrel copy.app/Contents/Info.plist", FleetFixture::plist({}));
    writeTestFile(fleet.applications + "/Pendrel.apps/x", "prefix, but neither .app, .bak nor .old");
    const std::string cache = fleet.home.file("Library/Caches/net.kelvane.pendrel");
    writeTestFile(cache + "/net.kelvane.fennex/1.5/Pendrel.app/Contents/Info.plist",
                  FleetFixture::plist({{"CFBundleShortVersionString", "1.5"}}));
    writeTestFile(cache + "/stray.app", "a file, not a bundle");

    const auto candidates = fleet.service.rollbackCandidates("pendrel");
    ASSERT_EQ(candidates.size(), 3u);
    // The two siblings are compared as a map because their order is not fixed, while the cache
    // entry has to come after them. A path listed twice would leave a single entry and fail the
    // comparison.
    std::map<std::string, VarnRollbackVersion> siblings;
    for (std::size_t i = 0; i < 2; ++i) {
        siblings[candidates[i].bundlePath] = candidates[i];
    }
    EXPECT_EQ(siblings, (std::map<std::string, VarnRollbackVersion>{
                            {fleet.applications + "/Pendrel.app.bak",
                             {"1.0", fleet.applications + "/Pendrel.app.bak", "sibling"}},
                            {fleet.applications + "/Pendrel.app.old",
                             {"Pendrel.app.old", fleet.applications + "/Pendrel.app.old", "sibling"}},
                        }));
    EXPECT_EQ(candidates[2],
              (VarnRollbackVersion{"1.5", cache + "/net.kelvane.fennex/1.5/Pendrel.app", "fennex-cache"}));
    EXPECT_TRUE(fleet.service.rollbackCandidates("nope").empty());
}

TEST(AppLifecycleServiceTest, AnUnlistableBundleFolderIsNamedAndTheCacheStillSearched)
{
    Fleet fleet;
    // The test compares the exact English line on standard error, so the language is pinned first.
    PlatformKit::UserDefaults(PlatformKit::UserDefaults::standardDomain).set("app.language", "en");
    fleet.installBundle("Pendrel", "2.0");
    writeTestFile(fleet.applications + "/Pendrel.app.bak/Contents/Info.plist",
                  FleetFixture::plist({{"CFBundleShortVersionString", "1.0"}}));
    const std::string cache = fleet.home.file("Library/Caches/net.kelvane.pendrel");
    writeTestFile(cache + "/1.5/Pendrel.app/Contents/Info.plist",
                  FleetFixture::plist({{"CFBundleShortVersionString", "1.5"}}));

    // The bundle can be reached by path, its folder cannot be listed.
    ASSERT_EQ(::chmod(fleet.applications.c_str(), 0311), 0);
    std::vector<VarnRollbackVersion> candidates;
    std::string written;
    {
        // Root is not bound by permission bits, and the folder would then be listed after all, so
        // they have to be obeyed during this call. The block ends before the mode is restored.
        const TestSupport::PermissionBitsObeyed obeyed;
        testing::internal::CaptureStderr();
        candidates = fleet.service.rollbackCandidates("pendrel");
        written = testing::internal::GetCapturedStderr();
    }
    // The mode goes back before the results are checked, since the control below needs to list the
    // folder.
    ASSERT_EQ(::chmod(fleet.applications.c_str(), 0755), 0);
    EXPECT_EQ(written, "Cannot list the folder " + fleet.applications + ": Permission denied\n");
    EXPECT_EQ(candidates, (std::vector<VarnRollbackVersion>{{"1.5", cache + "/1.5/Pendrel.app", "fennex-cache"}}));

    // The control: listed again, the kept sibling is found and nothing is written.
    testing::internal::CaptureStderr();
    EXPECT_EQ(fleet.service.rollbackCandidates("pendrel").size(), 2U);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Runs once with the version and once with the path as the choice; both must lead to the same
// bundle and the same result.
TEST(AppLifecycleServiceTest, RollbackByVersionOrPathKeepsTheBundleAside)
{
    for (const bool byPath : {false, true}) {
        SCOPED_TRACE(byPath);
        Fleet fleet;
        const std::string installed = fleet.installBundle("Pendrel", "2.0");
        const std::string bak = fleet.applications + "/Pendrel.app.bak";
        writeTestFile(bak + "/Contents/Info.plist", FleetFixture::plist({{"CFBundleShortVersionString", "1.0"}}));
        // A relative link to a file beside it. Had the copy followed it, read_symlink on the
        // installed bundle would fail.
        fs::create_symlink("Info.plist", bak + "/Contents/link");

        // A version that is not kept is refused. Rollback results carry the name as typed,
        // "pendrel", not the full id.
        EXPECT_EQ(fleet.service.rollback("pendrel", "0.9"),
                  result(false, "rollback", "pendrel", format("AppLifecycleService.message-6", {"0.9"})));
        const auto done = fleet.service.rollback("pendrel", byPath ? bak : "1.0");
        EXPECT_EQ(done, result(true, "rollback", "pendrel", format("AppLifecycleService.message-8", {"1.0", installed}), bak));
        // The kept bundle is copied, not moved, so it remains available for another rollback.
        EXPECT_EQ(PlatformKit::readFile(installed + "/Contents/Info.plist"), PlatformKit::readFile(bak + "/Contents/Info.plist"));
        EXPECT_EQ(fs::read_symlink(installed + "/Contents/link"), "Info.plist") << "links are copied as links";
        std::vector<std::string> backups;
        for (const auto& entry : fs::directory_iterator(fleet.applications)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("Pendrel.app.pre-rollback-")) {
                backups.push_back(name);
                // The prefix is 25 characters long, so the search starts right after it and
                // accepts nothing but digits.
                EXPECT_EQ(name.find_first_not_of("0123456789", 25), std::string::npos) << name;
                EXPECT_NE(PlatformKit::readFile(entry.path().string() + "/Contents/Info.plist")->find("2.0"), std::string::npos);
            }
        }
        EXPECT_EQ(backups.size(), 1u);
    }
}

// By the time the copy fails the installed bundle may already be out of place, so the test checks
// that version 2.0 is back and that no ".pre-rollback-" folder remains. The message must name the
// entry that could not be copied.
TEST(AppLifecycleServiceTest, FailedRollbackCopyPutsTheBundleBack)
{
    Fleet fleet;
    const std::string installed = fleet.installBundle("Pendrel", "2.0");
    const std::string bak = fleet.applications + "/Pendrel.app.bak";
    writeTestFile(bak + "/Contents/Info.plist", FleetFixture::plist({{"CFBundleShortVersionString", "1.0"}}));
    ASSERT_EQ(::mkfifo((bak + "/Contents/zz-pipe").c_str(), 0600), 0);  // a copy cannot take it

    const auto done = fleet.service.rollback("pendrel", "1.0");
    EXPECT_FALSE(done.ok);
    EXPECT_EQ(done.action, "rollback");
    EXPECT_NE(done.message.find("zz-pipe"), std::string::npos) << done.message;
    EXPECT_EQ(done.log, "");
    EXPECT_NE(PlatformKit::readFile(installed + "/Contents/Info.plist")->find("2.0"), std::string::npos);
    for (const auto& entry : fs::directory_iterator(fleet.applications)) {
        EXPECT_FALSE(entry.path().filename().string().starts_with("Pendrel.app.pre-rollback-")) << entry.path();
    }
}

// The fake workspace records what it is asked to open, which shows both what the service requests
// and when it requests nothing.
TEST(AppLifecycleServiceTest, OpenAndRevealGoThroughTheWorkspace)
{
    Fleet fleet;
    EXPECT_EQ(fleet.service.open("pendrel"), result(false, "open", "pendrel-tarko", string("AppLifecycleService.message-16")));
    EXPECT_EQ(fleet.service.reveal("pendrel"), result(false, "reveal", "pendrel-tarko", string("AppLifecycleService.message-10")));
    EXPECT_EQ(fleet.service.reveal("nope"), result(false, "reveal", "nope", string("AppLifecycleService.message")));
    EXPECT_TRUE(fleet.workspace.opened.empty());

    const std::string bundle = fleet.installBundle("Pendrel", "2.0");
    // A value is set beforehand so that finding none afterwards proves the service passed "no
    // limit" itself.
    fleet.workspace.timeLimit = 30;
    EXPECT_EQ(fleet.service.open("pendrel"), result(true, "open", "pendrel-tarko", format("AppLifecycleService.string", {bundle})));
    EXPECT_EQ(fleet.workspace.timeLimit, std::nullopt) << "no time-out";
    EXPECT_EQ(fleet.service.reveal("pendrel"), result(true, "reveal", "pendrel-tarko", "Finder: " + bundle));
    // Opening hands over the bundle, revealing hands over the folder that contains it.
    EXPECT_EQ(fleet.workspace.opened, (std::vector<std::string>{bundle, fleet.applications}));

    using Kind = PlatformKit::WorkspaceError::Kind;
    // The failure set here stays in force for later calls. A plain failure gives a general
    // message, a bundle that cannot be launched gives its path and reason, and reveal keeps a
    // general message and puts that detail in the log.
    fleet.workspace.failure = PlatformKit::WorkspaceError(Kind::failed, bundle, "gone", "");
    EXPECT_EQ(fleet.service.open("pendrel"), result(false, "open", "pendrel-tarko", string("AppLifecycleService.label-2")));
    fleet.workspace.failure = PlatformKit::WorkspaceError(Kind::notLaunchable, bundle, "no executable");
    EXPECT_EQ(fleet.service.open("pendrel"), result(false, "open", "pendrel-tarko", bundle + ": no executable"));
    EXPECT_EQ(fleet.service.reveal("pendrel"),
              result(false, "reveal", "pendrel-tarko", string("AppLifecycleService.label-3"), bundle + ": no executable"));
}

// A bundle of one version with enough files to be killed among; answers its snapshot.
std::string writeManyFileBundle(const std::string& path, const std::string& version)
{
    // Forty files spread over eight folders, five in each: file 13 goes to r5 with mode 0755. The
    // version is part of every file's text, so a tree mixed from two versions matches neither
    // snapshot.
    writeTestFile(path + "/Contents/Info.plist", FleetFixture::plist({{"CFBundleShortVersionString", version}}));
    for (int i = 0; i < 40; ++i) {
        writeTestFile(path + "/Contents/Resources/r" + std::to_string(i % 8) + "/f" + std::to_string(i),
                      version + " " + std::to_string(i) + std::string(64, 'x'), i % 2 == 0 ? 0644 : 0755);
    }
    return TestSupport::treeSnapshot(path);
}

// Rollbacks between two kept bundles, killed or failing at their steps.
struct RollbackWorld {
    // The initialisers run in this order and do the work: the Fleet first, then the installed
    // bundle, the two paths, and the trees written to them. Versions 1.0, 3.0 and 2.0 give three
    // distinct snapshots, taken before any rollback.
    Fleet fleet;
    std::string installed = fleet.installBundle("Pendrel", "2.0");
    std::string older = fleet.applications + "/Pendrel.app.bak";
    std::string other = fleet.applications + "/Pendrel.app.old";
    std::string olderTree = writeManyFileBundle(older, "1.0");
    std::string otherTree = writeManyFileBundle(other, "3.0");
    std::string startTree = writeManyFileBundle(installed, "2.0");

    /// Every kept ".pre-rollback-" bundle is one whole earlier bundle; they go, so the next
    /// rollback of the same second has its name free.
    void checkAndClearKeptBundles() const
    {
        for (const auto& entry : fs::directory_iterator(fleet.applications)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("Pendrel.app.pre-rollback-")) {
                const std::string tree = TestSupport::treeSnapshot(entry.path().string());
                // Compared with == inside EXPECT_TRUE, so a failure prints the short note rather
                // than whole trees.
                EXPECT_TRUE(tree == olderTree || tree == otherTree || tree == startTree) << "a torn kept bundle";
                fs::remove_all(entry.path());
            }
        }
    }

    // Looks at both places a rollback writes to. Beside the bundles only the known names may
    // remain; in the support folder, lock files and names with the look of a temporary folder are
    // accepted. The iterator throws if that folder does not exist, so call this after a rollback
    // has run.
    void expectNoLeftovers() const
    {
        for (const auto& entry : fs::directory_iterator(fleet.applications)) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "Pendrel.app" || name == "Pendrel.app.bak" || name == "Pendrel.app.old"
                        || name.starts_with("Pendrel.app.pre-rollback-"))
                << "left over: " << name;
        }
        for (const auto& entry : fs::directory_iterator(fleet.home.file("Library/Application Support/Varn"))) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name.ends_with(".lock") || TestSupport::isTemporaryFolderLook(name)) << entry.path();
        }
    }
};

// Kills a rollback at several points, checks the bundle, then lets a second rollback recover, over
// and over in the same world so that damage would add up. The fixed seed repeats the same random
// choices.
TEST(AppLifecycleServiceTest, KilledRollbacksLeaveOneWholeBundle)
{
    RollbackWorld world;
    std::mt19937 random(20261217);
    int kills = 0;
    int oldAfter = 0;
    for (int round = 0; round < 4; ++round) {
        for (const TestSupport::KillPoint& point :
             TestSupport::standardKillPoints(static_cast<int>(VarnCoreKit::InstallStep::unpacking),
                                             static_cast<int>(VarnCoreKit::InstallStep::swapped),
                                             static_cast<int>(VarnCoreKit::InstallStep::removingOldTree))) {
            SCOPED_TRACE(point.name + ", round " + std::to_string(round));
            const std::string before = TestSupport::treeSnapshot(world.installed);
            // The target is the kept bundle that is not installed now, because a rollback to the
            // same content could not show which side of the swap the kill fell on.
            const std::string& to = before == world.olderTree ? world.other : world.older;
            ASSERT_TRUE(TestSupport::runAndKill(
                [&](const TestSupport::StepReport& reached) {
                    // The hook is set inside the process that gets killed, so the recovering
                    // rollback further down runs without it.
                    world.fleet.service.setReplacementStepHook(
                        [&](VarnCoreKit::InstallStep step) { reached(static_cast<int>(step)); });
                    if (!world.fleet.service.rollback("pendrel", to).ok) {
                        // A refused rollback must not pass for one that ran, so it leaves the
                        // callback by an exception.
                        throw std::runtime_error("refused");
                    }
                },
                point, random));
            ++kills;
            const std::string after = TestSupport::treeSnapshot(world.installed);
            // Before or after the swap are the two accepted outcomes; anything between them is a
            // failure.
            ASSERT_TRUE(after == before || after == TestSupport::treeSnapshot(to)) << "a torn or missing bundle";
            oldAfter += after == before ? 1 : 0;

            // The next rollback puts right what the kill left, then goes through.
            const std::string& next = after == world.olderTree ? world.other : world.older;
            // Kept bundles are named by the second, and two rollbacks may fall in the same one, so
            // the names are freed before the next rollback and again after it.
            world.checkAndClearKeptBundles();
            EXPECT_TRUE(world.fleet.service.rollback("pendrel", next).ok);
            EXPECT_EQ(TestSupport::treeSnapshot(world.installed), TestSupport::treeSnapshot(next));
            world.expectNoLeftovers();
            world.checkAndClearKeptBundles();
        }
    }
    // Four rounds of four kill points. The count guards against the list shrinking unnoticed,
    // while the split between old and new is printed, not checked.
    EXPECT_EQ(kills, 16);
    std::cerr << "rollback soak: " << kills << " kills, " << oldAfter << " left the old bundle, " << kills - oldAfter
              << " the new one\n";
}

// Where the file system cannot exchange names, a rollback killed between its two renames
// leaves no bundle in place; the next command finishes it, and the bundle it replaced is
// kept as ".pre-rollback-<seconds>", never swept as a leftover.
TEST(AppLifecycleServiceTest, ARollbackKilledBetweenTheTwoRenamesKeepsItsPreRollbackCopy)
{
    RollbackWorld world;
    // A number for a point that is not an install step; it has to match the one in the kill point
    // below.
    constexpr int betweenRenames = 100;
    std::mt19937 random(11);
    ASSERT_TRUE(TestSupport::runAndKill(
        [&](const TestSupport::StepReport& reached) {
            // Refusing the exchange forces the two-rename path on a file system that could swap
            // names in one go. Both seams are set in the process that is killed, so the commands
            // after it run without them.
            VarnCoreKit::DownloadEngine::swapSeams().refuseExchange = true;
            VarnCoreKit::DownloadEngine::swapSeams().betweenRenames = [&] { reached(betweenRenames); };
            if (!world.fleet.service.rollback("pendrel", world.older).ok) {
                throw std::runtime_error("refused");
            }
        },
        {"between the two renames", betweenRenames, true, 0}, random));
    // Confirms that the kill fell in the gap, without which the checks below would prove nothing.
    // symlink_status does not follow links, so a dangling link would count as present too.
    ASSERT_FALSE(fs::exists(fs::symlink_status(world.installed))) << "killed with a bundle in place";

    // Merely asking for candidates is enough to finish the interrupted rollback: version 1.0 is
    // then in place.
    EXPECT_FALSE(world.fleet.service.rollbackCandidates("pendrel").empty());
    EXPECT_EQ(TestSupport::treeSnapshot(world.installed), world.olderTree);
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator(world.fleet.applications)) {
        if (entry.path().filename().string().starts_with("Pendrel.app.pre-rollback-")) {
            kept.push_back(TestSupport::treeSnapshot(entry.path().string()));
        }
    }
    // Exactly one bundle is kept, and it is the whole 2.0 tree that was installed at the start.
    EXPECT_EQ(kept, std::vector<std::string>{world.startTree});
    world.expectNoLeftovers();
}

// The hook throws at the recording step, standing in for a full disk. rollback must catch it,
// return the text in its message, restore the 2.0 tree and leave no kept copy behind.
TEST(AppLifecycleServiceTest, AFailingLastStepOfARollbackPutsTheBundleBackByteForByte)
{
    RollbackWorld world;
    world.fleet.service.setReplacementStepHook([](VarnCoreKit::InstallStep step) {
        if (step == VarnCoreKit::InstallStep::recording) {
            throw PlatformKit::FileError("No space left on device");
        }
    });
    const auto done = world.fleet.service.rollback("pendrel", world.older);
    EXPECT_FALSE(done.ok);
    EXPECT_NE(done.message.find("No space left on device"), std::string::npos) << done.message;
    EXPECT_EQ(TestSupport::treeSnapshot(world.installed), world.startTree);
    world.expectNoLeftovers();
    for (const auto& entry : fs::directory_iterator(world.fleet.applications)) {
        EXPECT_FALSE(entry.path().filename().string().starts_with("Pendrel.app.pre-rollback-")) << entry.path();
    }
}

}  // namespace
