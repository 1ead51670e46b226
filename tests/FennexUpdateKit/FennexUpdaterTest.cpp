/*
 * Drives the updater from feed to installed bundle against a loopback server, with a small
 * Tool.app of build 41 under a temporary home. Checks read a generated feed and compare builds;
 * installs fetch an archive, verify its signature and contents, and replace the bundle, whose
 * executable text then tells which build is in place. The later tests cover the stored settings,
 * the background checks and the host that creates an updater once a feed address exists. Updaters
 * made from one fixture use the same defaults and server.
 */
#include "FennexUpdateKit/AutomaticUpdateChecks.h"
#include "FennexUpdateKit/FeedURL.h"
#include "FennexUpdateKit/FennexUpdateViews.h"
#include "FennexUpdateKit/FennexUpdater.h"
#include "FennexUpdateKit/FennexUpdaterHost.h"

#include "ChildProcess.h"
#include "LoopbackServer.h"
#include "PollUntil.h"
#include "SigningKey.h"
#include "TempHome.h"
#include "ZipFixture.h"

#include "VarnCoreKit/InstallDestination.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/PropertyList.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <grp.h>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace FennexUpdateKit;
using TestSupport::LoopbackServer;
using TestSupport::ScriptedReply;
using TestSupport::TempHome;

namespace {

// Builds a feed with one item. The build also forms the short version, so "42" gives "1.42", and
// an absent signature leaves the attribute out instead of writing it empty. The values go in
// unescaped, so they must not contain characters that XML treats as markup.
std::string appcast(const std::string& build, const std::string& zipURL, const std::optional<std::string>& signature)
{
    return R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:fennex="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel><item>)"
           "<fennex:version>" + build + "</fennex:version><fennex:shortVersionString>1." + build +
           "</fennex:shortVersionString><enclosure url=\"" + zipURL + "\" length=\"10\"" +
           (signature ? " fennex:edSignature=\"" + *signature + "\"" : std::string()) + "/></item></channel></rss>";
}

/// An installed Tool.app, a loopback feed and the updater over them.
class UpdaterFixture {
public:
    UpdaterFixture()
    {
        TestSupport::writeTestFile(bundlePath + "/Contents/MacOS/Tool", "old build");
        PlatformKit::writePropertyList(bundlePath + "/Contents/Info.plist", {{"CFBundleIdentifier", "net.kelvane.tool"}});
    }

    // An empty feed selects the loopback server's appcast. The key goes in as given, so absent and
    // blank keys reach the updater unchanged. Build 41 is the one that offered builds are compared
    // with.
    std::unique_ptr<FennexUpdater> updater(std::optional<std::string> key, std::string feed = {})
    {
        FennexUpdater::Configuration configuration{feed.empty() ? server.baseURL() + "/appcast.xml" : feed, std::move(key),
                                                   "41", "net.kelvane.tool", bundlePath};
        return std::make_unique<FennexUpdater>(std::move(configuration), defaults, session, engine);
    }

    /// A release archive holding Tool.app with the given identifier and executable text.
    std::string releaseZip(const std::string& identifier, const std::string& executable)
    {
        // The executable text also names the stage folder and the archive, so "new build" and
        // "their build" do not overwrite each other within one fixture.
        const std::string stage = home.file("stage-" + executable);
        TestSupport::writeTestFile(stage + "/Tool.app/Contents/MacOS/Tool", executable);
        // Build 42 and version 1.42 are fixed here; a release offered for this archive has to
        // state both to be installed.
        PlatformKit::writePropertyList(stage + "/Tool.app/Contents/Info.plist",
                                       {{"CFBundleIdentifier", identifier},
                                        {"CFBundleVersion", "42"},
                                        {"CFBundleShortVersionString", "1.42"}});
        const std::string zip = home.file(executable + ".zip");
        TestSupport::makeZip(zip, {{"Tool.app/Contents/MacOS/Tool", executable},
                                   {"Tool.app/Contents/Info.plist", *PlatformKit::readFile(stage + "/Tool.app/Contents/Info.plist")}});
        return zip;
    }

    void serve(const std::string& path, const std::string& body)
    {
        server.reply("GET", path, ScriptedReply{.status = 200, .body = body, .contentType = "application/octet-stream"});
    }

    std::string installedExecutable() const { return PlatformKit::readFile(bundlePath + "/Contents/MacOS/Tool").value_or(""); }

    // Declared first, because bundlePath is built from it and members are initialised in
    // declaration order. It is also destroyed last, after the members that use the folder.
    TempHome home;
    std::string bundlePath = home.file("Applications/Tool.app");
    PlatformKit::UserDefaults defaults{"net.kelvane.tool"};
    PlatformKit::URLSession session;
    VarnCoreKit::DownloadEngine engine;
    LoopbackServer server;
    TestSupport::SigningKey key;
};

/// Whether a thread of this process waits for a flock another holder keeps.
bool waitsForAFileLock()
{
    // On Linux this file lists blocked requests with "->" beside the locks they wait for. The
    // spaces around the process number keep 123 from matching 1234. If the file cannot be read,
    // the answer is false.
    std::ifstream locks("/proc/locks");
    const std::string self = " " + std::to_string(::getpid()) + " ";
    for (std::string line; std::getline(locks, line);) {
        if (line.find("->") != std::string::npos && line.find("FLOCK") != std::string::npos
            && line.find(self) != std::string::npos) {
            return true;
        }
    }
    return false;
}

/// What another user who may rename entries in `folder` does there, as that user: puts a
/// link to their file `theirs` over every entry they do not own. Empty when done.
std::string renameTheirsOverOurs(const std::string& folder, const std::string& theirs, uid_t user,
                                 std::vector<gid_t> groups)
{
    std::vector<std::string> ours;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        struct stat status {};
        if (::lstat(entry.path().c_str(), &status) == 0 && status.st_uid != user) {
            ours.push_back(entry.path().filename().string());
        }
    }
    // A process that gives up root cannot take it back, so this happens in a child and the test
    // keeps its rights.
    return TestSupport::inChildProcess([&]() -> std::string {
        // Opened while still root, so the other user needs no access to the folders above it.
        const int place = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        // Groups go first, then the group, then the user: after setuid the process may no longer
        // change the others.
        if (place < 0 || ::setgroups(groups.size(), groups.data()) != 0 || ::setgid(user) != 0
            || ::setuid(user) != 0) {
            return "cannot become the other user";
        }
        for (const std::string& name : ours) {
            // Rename consumes the name it moves, so each turn makes a new hard link to their file
            // and puts it over one entry in a single step.
            if (::linkat(place, theirs.c_str(), place, "theirs-copy", 0) != 0
                || ::renameat(place, "theirs-copy", place, name.c_str()) != 0) {
                return "cannot rename over " + name;
            }
        }
        return "";
    });
}

}  // namespace

TEST(FennexUpdaterTest, ANewerBuildOnTheFeedIsFoundAndAnOlderOneIsNot)
{
    UpdaterFixture fixture;
    auto updater = fixture.updater(fixture.key.publicKeyBase64());
    // The installed build is 41, and an equal build is not newer. 9 and 100 tell numbers from
    // text: as text "9" would come after "41" and "100" before it.
    const std::vector<std::pair<std::string, bool>> cases = {{"42", true}, {"41", false}, {"9", false}, {"100", true}};
    for (const auto& [build, newer] : cases) {
        SCOPED_TRACE(build);
        fixture.serve("/appcast.xml", appcast(build, "https://cdn.example/t.zip", "c2ln"));
        const FennexUpdater::CheckOutcome outcome = updater->checkForUpdates();
        if (newer) {
            ASSERT_TRUE(std::holds_alternative<FennexUpdater::UpdateAvailable>(outcome));
            EXPECT_EQ(std::get<FennexUpdater::UpdateAvailable>(outcome).release.build, build);
        } else {
            EXPECT_TRUE(std::holds_alternative<FennexUpdater::UpToDate>(outcome));
        }
    }
    // A feed that cannot be parsed is a failure and not "up to date", so a broken channel does not
    // look like a quiet one.
    fixture.serve("/appcast.xml", "<rss><channel><item>");  // cut off
    EXPECT_TRUE(std::holds_alternative<FennexUpdater::CheckFailed>(updater->checkForUpdates()));
}

TEST(FennexUpdaterTest, FeedsOverPlainHttpToAnotherMachineAreRefused)
{
    UpdaterFixture fixture;
    // Plain http is accepted for the loopback feed of the other tests but not for another host,
    // and ftp is refused even on loopback.
    for (const std::string feed : {"http://updates.example/appcast.xml", "ftp://127.0.0.1/appcast.xml", "not a url"}) {
        SCOPED_TRACE(feed);
        EXPECT_TRUE(std::holds_alternative<FennexUpdater::CheckFailed>(fixture.updater("k", feed)->checkForUpdates()));
    }
    EXPECT_TRUE(fixture.server.requests("/appcast.xml").empty());
}

TEST(FennexUpdaterTest, OnlyAReleaseSignedByTheBundlesKeyIsInstalled)
{
    UpdaterFixture fixture;
    const std::string good = fixture.releaseZip("net.kelvane.tool", "new build");
    const std::string goodBytes = *PlatformKit::readFile(good);
    fixture.serve("/tool.zip", goodBytes);
    const std::string zipURL = fixture.server.baseURL() + "/tool.zip";
    TestSupport::SigningKey stranger;

    using Reason = FennexUpdater::NotInstalled::Reason;
    struct Case {
        const char* name;
        std::optional<std::string> key;
        std::optional<std::string> signature;
        std::optional<std::string> url;
        Reason reason;
    };
    // Each row spoils one detail of a release that would otherwise install, so the reason can be
    // traced to it. A blank key counts as none, and a missing key is reported although the
    // signature fits the archive. Missing and wrong signatures share one reason.
    const std::vector<Case> cases = {
        {"no key in the bundle", std::nullopt, fixture.key.sign(goodBytes), zipURL, Reason::noPublicKey},
        {"blank key", std::string(" "), fixture.key.sign(goodBytes), zipURL, Reason::noPublicKey},
        {"unsigned release", fixture.key.publicKeyBase64(), std::nullopt, zipURL, Reason::badSignature},
        {"signed by another key", fixture.key.publicKeyBase64(), stranger.sign(goodBytes), zipURL, Reason::badSignature},
        {"signature over other bytes", fixture.key.publicKeyBase64(), fixture.key.sign("other"), zipURL, Reason::badSignature},
        {"no archive", fixture.key.publicKeyBase64(), fixture.key.sign(goodBytes), std::nullopt, Reason::noEnclosure},
        {"archive over plain http elsewhere", fixture.key.publicKeyBase64(), fixture.key.sign(goodBytes),
         std::string("http://cdn.example/tool.zip"), Reason::failed},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The stated length of 10 is not the archive's real size. The good release below installs
        // with the same value, so length does not decide.
        MarketingVersionKit::FennexAppcast::Release release{"1.42", "42", testCase.url, 10, testCase.signature};
        const auto outcome = fixture.updater(testCase.key)->install(release);
        ASSERT_TRUE(std::holds_alternative<FennexUpdater::NotInstalled>(outcome));
        EXPECT_EQ(std::get<FennexUpdater::NotInstalled>(outcome).reason, testCase.reason);
        EXPECT_EQ(fixture.installedExecutable(), "old build");
    }

    // The wrong application in a well-signed archive is not installed either.
    const std::string wrong = *PlatformKit::readFile(fixture.releaseZip("net.kelvane.other", "wrong build"));
    fixture.serve("/wrong.zip", wrong);
    MarketingVersionKit::FennexAppcast::Release wrongRelease{"1.42", "42", fixture.server.baseURL() + "/wrong.zip", 10,
                                                             fixture.key.sign(wrong)};
    EXPECT_TRUE(std::holds_alternative<FennexUpdater::NotInstalled>(
        fixture.updater(fixture.key.publicKeyBase64())->install(wrongRelease)));
    EXPECT_EQ(fixture.installedExecutable(), "old build");

    // A genuinely signed archive offered as another build than it holds is no update.
    for (const auto& [version, build] : {std::pair{"1.43", "43"}, std::pair{"1.0", "42"}}) {
        SCOPED_TRACE(build);
        // The archive holds 1.42 with build 42. The first pair changes both values, the second
        // keeps the build but claims 1.0, so matching the build alone is not enough.
        MarketingVersionKit::FennexAppcast::Release replayed{version, build, zipURL, 10, fixture.key.sign(goodBytes)};
        EXPECT_TRUE(std::holds_alternative<FennexUpdater::NotInstalled>(
            fixture.updater(fixture.key.publicKeyBase64())->install(replayed)));
        EXPECT_EQ(fixture.installedExecutable(), "old build");
    }

    // The same bytes now install, so the refusals above came from the changed details and not from
    // the archive.
    MarketingVersionKit::FennexAppcast::Release release{"1.42", "42", zipURL, 10, fixture.key.sign(goodBytes)};
    EXPECT_EQ(fixture.updater(fixture.key.publicKeyBase64())->install(release), FennexUpdater::InstallOutcome(FennexUpdater::Installed{}));
    EXPECT_EQ(fixture.installedExecutable(), "new build");
    // Nothing is left beside the application.
    std::vector<std::string> beside;
    for (const auto& entry : std::filesystem::directory_iterator(fixture.home.file("Applications"))) {
        beside.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(beside, std::vector<std::string>{"Tool.app"});
}

// The temporary folder is one another user may rename entries in: open to all, or shared
// through a group they are in. Once the release was checked, before it is unpacked, they
// rename their own archive (the application's identifier and build, their program) over
// every file of ours there. The signed release is installed, and their archive never.
TEST(FennexUpdaterTest, AnotherUsersArchiveRenamedOverTheCheckedDownloadIsNeverInstalled)
{
    constexpr uid_t otherUser = 4242;
    constexpr gid_t sharedGroup = 4243;
    // Changing owners and becoming another user takes root. A group 4243 that already exists could
    // have members, so the test is skipped then as well.
    if (::geteuid() != 0 || ::getgrgid(sharedGroup) != nullptr) {
        GTEST_SKIP() << "only root can let another user in, through group 4243 that no one else is in";
    }
    // Neither mode has the sticky bit, so whoever may write to the folder may rename over files of
    // others. In 02775 the set-group bit gives new files the folder's group.
    const struct {
        const char* name;
        mode_t mode;
        bool throughGroup;
    } cases[] = {
        {"open to all", 0777, false},
        {"shared through a group", 02775, true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        UpdaterFixture fixture;
        const std::string signedBytes = *PlatformKit::readFile(fixture.releaseZip("net.kelvane.tool", "new build"));
        fixture.serve("/tool.zip", signedBytes);
        const std::string theirBytes = *PlatformKit::readFile(fixture.releaseZip("net.kelvane.tool", "their build"));

        const std::string temporary = fixture.home.file("shared-tmp");
        PlatformKit::createDirectories(temporary);
        ASSERT_EQ(::chown(temporary.c_str(), 0, testCase.throughGroup ? sharedGroup : 0), 0);
        ASSERT_EQ(::chmod(temporary.c_str(), testCase.mode), 0);
        fixture.home.setEnv("TMPDIR", temporary);
        TestSupport::writeTestFile(temporary + "/theirs.zip", theirBytes);
        ASSERT_EQ(::chown((temporary + "/theirs.zip").c_str(), otherUser, otherUser), 0);
        // A file of ours they may rename over, so the folder is shown to let them.
        TestSupport::writeTestFile(temporary + "/notes.txt", "ours");

        auto updater = fixture.updater(fixture.key.publicKeyBase64());
        const MarketingVersionKit::FennexAppcast::Release release{
            "1.42", "42", fixture.server.baseURL() + "/tool.zip", 10, fixture.key.sign(signedBytes)};
        // Install takes a lock in this folder, named after the bundle's path. The folder has to
        // exist before the test can take the same lock first.
        const std::string support = updater->configuration().supportFolder;
        PlatformKit::ensureOwnFolder(support, 0700, PlatformKit::OtherOwner::refused);
        // Declared outside the block below: a future from std::async waits for its thread when
        // destroyed, and waiting while the lock is still held would never end. This way an early
        // exit from the block drops the lock first.
        std::future<FennexUpdater::InstallOutcome> installing;
        {
            // The update's place held here: it checks the release, then waits for the place.
            const PlatformKit::FileLock place(
                support + "/install-" + VarnCoreKit::InstallDestination::pathKey(fixture.bundlePath) + ".lock",
                PlatformKit::FileLock::Mode::exclusive);
            installing = std::async(std::launch::async, [&] { return updater->install(release); });
            // The release is already checked when the update waits for the lock, so the renames
            // fall between that check and the unpacking.
            ASSERT_TRUE(TestSupport::pollUntil(waitsForAFileLock)) << "the update never waited for its place";
            // An empty list drops root's own groups too, so in the open case the folder's mode
            // alone lets the user in.
            std::vector<gid_t> groups;
            if (testCase.throughGroup) {
                groups.push_back(sharedGroup);
            }
            ASSERT_EQ(renameTheirsOverOurs(temporary, "theirs.zip", otherUser, groups), "");
        }
        EXPECT_EQ(installing.get(), FennexUpdater::InstallOutcome(FennexUpdater::Installed{}));
        EXPECT_EQ(fixture.installedExecutable(), "new build");
        // Shows that the renames took effect; without this the test would pass even if the other
        // user had been kept out.
        EXPECT_EQ(PlatformKit::readFile(temporary + "/notes.txt"), theirBytes) << "they could not rename there";
    }
}

TEST(FennexUpdaterTest, AutomaticCheckSettingsLiveInTheApplicationsDefaults)
{
    UpdaterFixture fixture;
    auto updater = fixture.updater("k");
    // With nothing stored, checks are on and run once a day, 86400 seconds.
    EXPECT_TRUE(updater->automaticallyChecks());
    EXPECT_EQ(updater->updateCheckInterval(), 86400);
    updater->setAutomaticallyChecks(false);
    EXPECT_EQ(fixture.defaults.boolean("FXEnableAutomaticChecks"), false);
    EXPECT_FALSE(updater->automaticallyChecks());
    fixture.defaults.set("FXUpdateCheckInterval", 60);
    // An hour is the lower bound, so 60 becomes 3600. A value that is no number counts as absent
    // and gives the default again.
    EXPECT_EQ(updater->updateCheckInterval(), 3600);
    fixture.defaults.set("FXUpdateCheckInterval", "often");
    EXPECT_EQ(updater->updateCheckInterval(), 86400);
}

TEST(FennexUpdaterTest, AutomaticChecksRunAtStartOnlyWhenSwitchedOn)
{
    UpdaterFixture fixture;
    fixture.serve("/appcast.xml", appcast("50", "https://cdn.example/t.zip", "c2ln"));
    auto updater = fixture.updater("k");
    // The callback may run on another thread, so outcomes is touched under this mutex until the
    // checks have stopped.
    std::mutex mutex;
    std::condition_variable reported;
    std::vector<FennexUpdater::CheckOutcome> outcomes;
    {
        AutomaticUpdateChecks checks(*updater, [&](const FennexUpdater::CheckOutcome& outcome) {
            std::lock_guard lock(mutex);
            outcomes.push_back(outcome);
            reported.notify_all();
        });
        // Declared after checks, so the mutex is released before checks is destroyed and a
        // callback still running can finish. The predicate covers a report that came before the
        // wait.
        std::unique_lock lock(mutex);
        reported.wait_for(lock, std::chrono::seconds(60), [&] { return !outcomes.empty(); });
    }  // stops at once, mid-interval
    // One outcome and no more: the next check is a day away, and leaving the block had to end that
    // wait.
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<FennexUpdater::UpdateAvailable>(outcomes[0]));

    updater->setAutomaticallyChecks(false);
    const std::size_t requestsBefore = fixture.server.requests("/appcast.xml").size();
    {
        AutomaticUpdateChecks checks(*updater, [&](const FennexUpdater::CheckOutcome&) { ADD_FAILURE(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    EXPECT_EQ(fixture.server.requests("/appcast.xml").size(), requestsBefore);
}

TEST(FennexUpdaterHostTest, StartsOnceAndOnlyWithAFeed)
{
    TempHome home;
    // Captured by reference, so changing it later changes what the host finds at its next start.
    std::optional<std::string> feed;
    int made = 0;
    PlatformKit::UserDefaults defaults("net.kelvane.tool");
    PlatformKit::URLSession session;
    VarnCoreKit::DownloadEngine engine;
    FennexUpdaterHost host([&] { return feed; },
                           [&](const std::string& url) {
                               ++made;
                               return std::make_unique<FennexUpdater>(FennexUpdater::Configuration{url, {}, "1", "id", "/x"},
                                                                      defaults, session, engine);
                           });
    EXPECT_EQ(host.lastStartStatus(), FennexUpdaterHost::StartStatus::notStarted);
    host.start();
    EXPECT_EQ(host.lastStartStatus(), FennexUpdaterHost::StartStatus::missingFeedURL);
    EXPECT_FALSE(host.didStart());
    EXPECT_EQ(host.updater(), nullptr);
    EXPECT_EQ(host.checkForUpdates(), std::nullopt);
    // With no updater behind the host, reading gives the default and writing is dropped, so no
    // defaults file appears.
    const UpdateSettings settings(host);
    EXPECT_TRUE(settings.automaticallyChecks());
    settings.setAutomaticallyChecks(false);  // nothing to set
    EXPECT_FALSE(PlatformKit::fileExists(defaults.filePath()));

    const FennexUpdateViews::SectionState none = FennexUpdateViews::appear(host);
    // Without an updater both help keys are noChannelHelpKey; with one, further down, the first is
    // empty and the second is checkHelpKey.
    EXPECT_EQ(none, (FennexUpdateViews::SectionState{false, true, false, true, FennexUpdateViews::noChannelHelpKey, false,
                                                     FennexUpdateViews::noChannelHelpKey}));

    feed = "";  // present but empty still counts: the bundle is read again after a miss
    host.start();
    // A start after a successful one does nothing, which the count of made updaters confirms.
    host.start();
    EXPECT_EQ(host.lastStartStatus(), FennexUpdaterHost::StartStatus::started);
    EXPECT_TRUE(host.didStart());
    EXPECT_EQ(made, 1);
    settings.setAutomaticallyChecks(false);
    const FennexUpdateViews::SectionState channel = FennexUpdateViews::appear(host);
    EXPECT_EQ(channel, (FennexUpdateViews::SectionState{true, false, true, false, std::string_view(), true,
                                                        FennexUpdateViews::checkHelpKey}));
}

TEST(FennexUpdaterHostTest, FeedValuesAreTextsOfTheBundle)
{
    TempHome home;
    const std::string app = home.file("Tool.app");
    PlatformKit::createDirectories(app + "/Contents/MacOS");
    // An empty text is kept as a value, and the host counts on that difference from an absent one.
    // Numbers and arrays are not converted and read as absent.
    const std::vector<std::pair<nlohmann::json, std::optional<std::string>>> cases = {
        {{{"FXFeedURL", "https://updates.example/appcast.xml"}}, "https://updates.example/appcast.xml"},
        {{{"FXFeedURL", ""}}, ""},
        {{{"FXFeedURL", 3}}, std::nullopt},
        {{{"FXFeedURL", nlohmann::json::array({"x"})}}, std::nullopt},
        {nlohmann::json::object(), std::nullopt},
    };
    for (const auto& [info, expected] : cases) {
        SCOPED_TRACE(info.dump());
        PlatformKit::writePropertyList(app + "/Contents/Info.plist", info);
        EXPECT_EQ(FeedURL::current(*LocalizationKit::Bundle::open(app)), expected);
    }
    PlatformKit::writePropertyList(app + "/Contents/Info.plist", {{"FXPublicEDKey", "a2V5"}});
    EXPECT_EQ(FeedURL::publicEDKey(*LocalizationKit::Bundle::open(app)), "a2V5");
}

TEST(FennexUpdaterHostTest, KitTextsFollowTheStoredLanguage)
{
    TempHome home;
    TestSupport::writeTestFile(home.file("Kit.bundle/en.lproj/Localizable.strings"), "\"fennex.check_now\" = \"Check Now\";");
    TestSupport::writeTestFile(home.file("Kit.bundle/ko.lproj/Localizable.strings"), "\"fennex.check_now\" = \"지금 확인\";");
    PlatformKit::UserDefaults defaults(PlatformKit::UserDefaults::standardDomain);
    // Stored before the manager is made, because it takes its language from there at construction.
    defaults.set("app.language", "ko");
    LocalizationKit::LocalizationManager manager(*LocalizationKit::Bundle::open(home.file("Kit.bundle")), "app.language", defaults);
    EXPECT_EQ(manager.string(std::string(FennexUpdateViews::checkNowKey)), "지금 확인");
    defaults.set("app.language", "en");
    // A manager that already exists takes over a changed value through this call.
    FennexUpdateViews::syncFromDefaults(manager, defaults);
    EXPECT_EQ(manager.string(std::string(FennexUpdateViews::checkNowKey)), "Check Now");
    defaults.set("app.language", "fr");
    FennexUpdateViews::syncFromDefaults(manager, defaults);
    // A stored language the kit does not know selects the system setting and does not keep the
    // previous one.
    EXPECT_EQ(manager.language(), LocalizationKit::AppLanguage::system);
}
