/*
 * Checks the flag file on disk: where it is looked for, how it decodes, how allow list edits
 * rewrite it, and which writes are announced on the session bus. Calls without a path use the
 * store's own locations, so a FleetDeskTestHome must be alive to keep them away from the real
 * home. Failed reads give a default flag and a line on standard error, which the tests capture and
 * count. The tests that count notices need a private bus and are skipped if it does not start.
 */
#include "FleetDeskKit/FleetDeskStore.h"

#include "FleetDeskKit/FleetDeskMode.h"

#include "FleetDeskTestHome.h"
#include "PollUntil.h"
#include "PrivateSessionBus.h"
#include "VisibleLines.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/SessionSignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

using namespace FleetDeskKit;
using FleetDeskStore::Flag;
using TestSupport::writeTestFile;

namespace {

// Counts occurrences of the prefix anywhere in the text, also in the middle of a line. A test that
// needs exactly one line therefore counts the newlines as well.
int countLines(const std::string& text, const std::string& prefix)
{
    int count = 0;
    for (std::size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
        ++count;
    }
    return count;
}

/// Counts change notices heard on the test's private session bus.
class NoticeCounter final {
public:
    // Listening begins here, so the counter has to be created after the private bus and before the
    // write under test.
    NoticeCounter() : m_subscription(std::string(FleetDeskStore::didChangeNotification), [this] { ++m_count; }) {}
    /// The count once `expected` notices have arrived (however slowly) and no further one
    /// for a short while after.
    int settled(int expected)
    {
        (void)TestSupport::pollUntil([this, expected] { return m_count.load() >= expected; });
        // Leaves time for a surplus notice to arrive. With an expected count of 0 the poll is
        // satisfied at once, so this pause is the whole check for silence.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return m_count.load();
    }

private:
    // Declared before the subscription, so it is ready before the first callback and is destroyed
    // only after the subscription is gone.
    std::atomic<int> m_count{0};
    PlatformKit::SessionSignal::Subscription m_subscription;
};

}  // namespace

TEST(FleetDeskStoreTest, ReadingPassesOverBadCandidatesWithOneLineEach)
{
    struct Case {
        const char* name;
        bool separateStateRoot;  // the primary location is not under the home folder
        std::string primary;     // "" = no file
        std::string underHome;
        Flag expected;
        int failureLines;
    };
    // Candidates are tried in order until one decodes, with one line for each that fails; a
    // missing file counts as a failure. In the fallback row "[]" is valid JSON but not an object,
    // so it costs one line and the home file is used. Where the primary file decodes, the home
    // file's false has no effect and nothing is reported. A file without the switch does not
    // decode.
    const std::vector<Case> cases = {
        {"missing, state root is home", false, "", "", Flag{}, 1},
        {"missing in both places", true, "", "", Flag{}, 2},
        {"only an empty list, no switch", false, R"({"dockBundleIds":[]})", "", Flag{}, 1},
        {"switch as a number does not decode", false, R"({"hideFleetDockIcons":1})", "", Flag{}, 1},
        {"malformed JSON", false, "{", "", Flag{}, 1},
        {"the primary file decides", true, R"({"hideFleetDockIcons":true})", R"({"hideFleetDockIcons":false})",
         Flag{true, std::nullopt}, 0},
        {"falls back to the home folder", true, "[]", R"({"hideFleetDockIcons":true,"dockBundleIds":["a"]})",
         Flag{true, std::vector<std::string>{"a"}}, 1},
        {"null list means the default", false, R"({"hideFleetDockIcons":true,"dockBundleIds":null})", "",
         Flag{true, std::nullopt}, 0},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        FleetDeskTestHome home;
        if (testCase.separateStateRoot) {
            // Must be set before primaryLocation() is called, since it moves that path out of the
            // home folder. Without it both places are the same file, and a single candidate is
            // listed.
            home.temp().setEnv("TARKO_APP_STATE_ROOT", home.file("root"));
        }
        if (!testCase.primary.empty()) writeTestFile(FleetDeskStore::primaryLocation(), testCase.primary);
        if (!testCase.underHome.empty()) writeTestFile(home.policyFile(), testCase.underHome);
        EXPECT_EQ(FleetDeskStore::candidateFiles().size(), testCase.separateStateRoot ? 2u : 1u);

        // The capture encloses this one read, so lines from other calls cannot enter the count.
        testing::internal::CaptureStderr();
        const Flag flag = FleetDeskStore::flag();
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(flag, testCase.expected);
        EXPECT_EQ(countLines(errors, "fleet-desk: flag load failed: "), testCase.failureLines) << errors;
    }
}

TEST(FleetDeskStoreTest, AFlagFileThatDoesNotReadIsReportedOnOneVisibleLine)
{
    FleetDeskTestHome home;
    // The key holds a right-to-left override, a C1 control character and a raw 0x01 byte, which
    // JSON does not allow inside a string. The literal is split because a hex escape takes in
    // every hex digit that follows it: the "e" of "evil" and the "2" of "2J" would otherwise join
    // the escapes before them.
    writeTestFile(FleetDeskStore::primaryLocation(), "{\"\xE2\x80\xAE" "evil\xC2\x9B" "2J\x01\":1}");
    testing::internal::CaptureStderr();
    EXPECT_EQ(FleetDeskStore::flag(), Flag{});
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(countLines(errors, "fleet-desk: flag load failed: "), 1) << errors;
    // A single newline in the whole output shows that the file's content did not break the message
    // into more lines.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    // The special characters have to appear as written-out escapes.
    EXPECT_TRUE(TestSupport::showsOnlyVisibleLines(errors, R"(\u202eevil\u009b2J)"));
}

TEST(FleetDeskStoreTest, ResolvedListAndHideRulesOfTheFacade)
{
    FleetDeskTestHome home;
    const std::string file = home.file("policy.json");
    // There is no list in this file, so the default one applies; that is why corvane and murlo are
    // allowed below.
    writeTestFile(file, R"({"hideFleetDockIcons":true})");
    EXPECT_TRUE(FleetDeskMode::shouldHideDockIcon("net.kelvane.tool", file));
    EXPECT_FALSE(FleetDeskMode::shouldHideDockIcon("NET.KELVANE.CORVANE", file));
    EXPECT_TRUE(FleetDeskMode::allowsDock("com.brenmoor.quorvel-bar.menu", file));
    EXPECT_TRUE(FleetDeskMode::isOnDockAllowlist("net.kelvane.Murlo", file));
    EXPECT_TRUE(FleetDeskMode::isOnDockAllowlist("org.example.quorvelbar", file));  // hub: always

    // A list that is present but empty replaces the default, so murlo loses its place.
    writeTestFile(file, R"({"hideFleetDockIcons":false,"dockBundleIds":[]})");
    EXPECT_FALSE(FleetDeskMode::shouldHideDockIcon("net.kelvane.tool", file));  // switch off
    EXPECT_FALSE(FleetDeskMode::isOnDockAllowlist("net.kelvane.murlo", file));  // the switch is not looked at
}

TEST(FleetDeskStoreTest, AllowListEditsWriteSortedLowerCasedListsOrNothing)
{
    struct Case {
        const char* name;
        std::string before;  // "" = no file
        std::string bundleId;
        bool allowed;
        std::string after;  // "" = no file
    };
    // The identifier is trimmed and lower-cased before use. With no file, the edit starts from the
    // default list and a switch that is off, so adding " Net.Kelvane.Tool\t" writes three entries.
    // A removal also lower-cases the entries it keeps: "B.x" becomes "b.x", although it is outside
    // the fleet.
    const std::vector<Case> cases = {
        {"blank writes nothing", "", " \n", true, ""},
        {"outside the fleet writes nothing", "", "org.example.app", true, ""},
        {"hub writes nothing", "", "net.kelvane.quorvel-bar", true, ""},
        {"allowing onto the default list", "", " Net.Kelvane.Tool\t", true,
         R"({"hideFleetDockIcons":false,"dockBundleIds":["net.kelvane.corvane","net.kelvane.murlo","net.kelvane.tool"]})"},
        {"removing keeps the switch", R"({"hideFleetDockIcons":true,"dockBundleIds":["B.x","net.kelvane.A"]})",
         "NET.KELVANE.A", false, R"({"hideFleetDockIcons":true,"dockBundleIds":["b.x"]})"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        FleetDeskTestHome home;
        // In the rows without a file nothing has made the "edit" folder, so a successful edit has
        // to create it.
        const std::string file = home.file("edit/fleet-desk.json");
        if (!testCase.before.empty()) writeTestFile(file, testCase.before);
        // Keeps the complaint about a missing file out of the test output; its text is not checked
        // here.
        testing::internal::CaptureStderr();
        FleetDeskStore::setDockAllowed(testCase.bundleId, testCase.allowed, file);
        (void)testing::internal::GetCapturedStderr();
        // A missing file reads as "", which is how the table spells "nothing written".
        EXPECT_EQ(PlatformKit::readFile(file).value_or(""), testCase.after);
    }
}

TEST(FleetDeskStoreTest, OnlyWritesToThePrimaryLocationAreAnnounced)
{
    FleetDeskTestHome home;
    TestSupport::PrivateSessionBus bus(home.temp());
    if (!bus.isRunning()) {
        GTEST_SKIP() << "dbus-daemon did not start";
    }
    {
        // The enclosing block ends this counter before the next one starts, so each sees only its
        // own notices.
        NoticeCounter notices;
        testing::internal::CaptureStderr();
        FleetDeskStore::setEnabled(false);  // no file yet: the default list is written out
        (void)testing::internal::GetCapturedStderr();
        EXPECT_EQ(PlatformKit::readFile(home.policyFile()),
                  R"({"hideFleetDockIcons":false,"dockBundleIds":["net.kelvane.corvane","net.kelvane.murlo"]})");
        EXPECT_EQ(notices.settled(1), 1);
    }
    {
        NoticeCounter notices;
        FleetDeskStore::save(Flag{true, std::nullopt}, home.file("elsewhere/fleet-desk.json"));
        // Writes an empty list, meaning no exceptions. That differs from the absent list saved
        // just before, which stands for the default one.
        FleetDeskStore::hideAllFleet(home.file("elsewhere/fleet-desk.json"));
        EXPECT_EQ(PlatformKit::readFile(home.file("elsewhere/fleet-desk.json")),
                  R"({"hideFleetDockIcons":true,"dockBundleIds":[]})");
        // Both writes named a path other than the primary one, so neither is announced.
        EXPECT_EQ(notices.settled(0), 0);
    }
}

TEST(FleetDeskStoreTest, AFailedSaveKeepsWhatIsThereAndPostsNothing)
{
    FleetDeskTestHome home;
    TestSupport::PrivateSessionBus bus(home.temp());
    if (!bus.isRunning()) {
        GTEST_SKIP() << "dbus-daemon did not start";
    }
    // A folder with content stands where the file goes, so the file cannot be moved into place.
    writeTestFile(home.policyFile() + "/keep.txt", "kept");
    // Created after the setup, so whatever it hears comes from the two failing calls.
    NoticeCounter notices;
    EXPECT_THROW(FleetDeskStore::save(Flag{true, std::nullopt}), PlatformKit::FileError);
    EXPECT_EQ(PlatformKit::readFile(home.policyFile() + "/keep.txt"), "kept");
    // A parent that is a file: the folder cannot be made.
    writeTestFile(home.file("blocked"), "file");
    EXPECT_THROW(FleetDeskStore::hideAllFleet(home.file("blocked/fleet-desk.json")), PlatformKit::FileError);
    // The first call was aimed at the primary location, so its failure is the one that shows a
    // notice depends on a finished write.
    EXPECT_EQ(notices.settled(0), 0);
}
