/*
 * Checks how the automatic-update settings of library apps are read from and written to each app's
 * own preference domain. Every test makes a TempHome first, because the domains live in
 * Library/Preferences below the home folder. Reading goes through snapshot, which turns a list of
 * library apps into sorted policies. Writing goes through the setters, whose results are mostly
 * checked in the stored values or the raw plist text.
 */
#include "DorvaleCore/AutoUpdatePolicyService.h"

#include "TempHome.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/PropertyList.h"
#include "PlatformKit/UserDefaults.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace DorvaleCore;

namespace {

VarnLibraryApp app(const std::string& id, const std::string& name, std::optional<std::string> bundleID,
                   bool installed = true)
{
    VarnLibraryApp result;
    result.id = id;
    result.displayName = name;
    result.bundleIdentifier = std::move(bundleID);
    result.installed = installed;
    return result;
}

// Reads the domain directly, so a check does not depend on the service's own reading and clamping.
std::optional<nlohmann::json> stored(const std::string& bundleID, const char* key)
{
    return PlatformKit::UserDefaults(bundleID).value(key);
}

}  // namespace

TEST(AutoUpdatePolicyServiceTest, ReadsEachInstalledAppsSettingsInNameOrder)
{
    const TestSupport::TempHome home;
    // checks and interval are the raw values put into the domain, with nullopt leaving the key
    // unset; automaticChecks and hours are what snapshot must make of them.
    struct Case {
        std::string bundleID;
        std::optional<nlohmann::json> checks;
        std::optional<nlohmann::json> interval;
        bool automaticChecks;
        std::int64_t hours;
    };
    // Stored seconds become whole hours: 90000 / 3600 gives 25, 7200.9 is cut to 2, and 1800, 0
    // and -7200 are raised to 1. A text, a missing value or a number as large as 1e300 gives the
    // default of 24. Reading does not cut at 336 hours as writing does, so 500 stays 500. The text
    // "no" does not switch the checks off, while a stored false does.
    const std::vector<Case> cases = {
        {"a.half-hour", std::nullopt, 1800, true, 1},
        {"a.day", false, 86400, false, 24},
        {"a.day-and-hour", true, 90000, true, 25},
        {"a.zero", "no", 0, true, 1},
        {"a.negative", 1, -7200, true, 1},
        {"a.real", std::nullopt, 7200.9, true, 2},
        {"a.text", std::nullopt, "7200", true, 24},
        {"a.nothing", std::nullopt, std::nullopt, true, 24},
        {"a.long", std::nullopt, 3600 * 500, true, 500},
        {"a.huge-real", std::nullopt, 1e300, true, 24},
    };
    std::vector<VarnLibraryApp> apps;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        PlatformKit::UserDefaults domain(c.bundleID);
        if (c.checks) {
            domain.set(AutoUpdatePolicyService::checksKey, *c.checks);
        }
        if (c.interval) {
            domain.set(AutoUpdatePolicyService::intervalKey, *c.interval);
        }
        // Names app1 … app10: digit runs compare by value.
        apps.push_back(app("id" + std::to_string(i), "app" + std::to_string(i + 1), c.bundleID));
    }
    // These three must be dropped: not installed, no bundle id, empty bundle id. Their name app0
    // sorts before app1, so one that slipped through would shift the indexes below as well as the
    // count.
    apps.push_back(app("gone", "app0", "a.gone", false));
    apps.push_back(app("none", "app0", std::nullopt));
    apps.push_back(app("empty", "app0", ""));

    const auto policies = AutoUpdatePolicyService(std::nullopt).snapshot(apps);
    ASSERT_EQ(policies.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].bundleID);
        EXPECT_EQ(policies[i], (AutoUpdateAppPolicy{cases[i].bundleID, "app" + std::to_string(i + 1), "id" + std::to_string(i),
                                                    cases[i].automaticChecks, cases[i].hours}));
    }

    // Nothing is stored for these ids, so only the order matters: case is ignored, which puts both
    // alphas before beta.
    const auto sorted = AutoUpdatePolicyService().snapshot(
        {app("1", "beta", "b.one"), app("2", "Alpha", "b.two"), app("3", "alpha", "b.three")});
    ASSERT_EQ(sorted.size(), 3U);
    EXPECT_EQ(sorted[0].displayName, "Alpha");
    EXPECT_EQ(sorted[1].displayName, "alpha");  // equal names keep the list order
    EXPECT_EQ(sorted[2].displayName, "beta");
}

TEST(AutoUpdatePolicyServiceTest, AnInstalledAppWithAnUnsafeBundleIdIsNamedOnce)
{
    const TestSupport::TempHome home;
    testing::internal::CaptureStderr();
    const auto policies = AutoUpdatePolicyService().snapshot(
        {app("evil", "Evil", "../evil"), app("fine", "Fine", "c.fine"), app("slash", "Slash", "a/b"),
         app("gone", "Gone", "x/y", false), app("none", "None", std::nullopt), app("empty", "Empty", "")});
    // Comparing the whole output also shows what stays silent: Gone is not installed, and None and
    // Empty have no id to warn about.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "warning: skipping the update settings of Evil (evil): its bundle id is not a usable file name\n"
              "warning: skipping the update settings of Slash (slash): its bundle id is not a usable file name\n");
    ASSERT_EQ(policies.size(), 1U);
    EXPECT_EQ(policies[0].bundleID, "c.fine");
}

TEST(AutoUpdatePolicyServiceTest, WritesClampedSettingsAndKeepsTheDomainsOtherKeys)
{
    const TestSupport::TempHome home;
    const std::string folder = home.file("Library/Preferences");
    const std::string file = folder + "/org.sample.viewer.plist";
    const nlohmann::json original = {{"LastCheck", "2026-01-02T03:04:05Z"}, {"Blob", "AAEC"}, {"Count", 3}};
    // Written as an XML list with a real date and data, read back as their JSON forms.
    PlatformKit::createDirectories(folder);
    TestSupport::writeTestFile(file, R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>LastCheck</key><date>2026-01-02T03:04:05Z</date>
<key>Blob</key><data>AAEC</data>
<key>Count</key><integer>3</integer>
</dict></plist>
)");
    const AutoUpdatePolicyService service;
    // Hours are limited to 1 to 336 before they are stored as seconds: 0 becomes 1 * 3600 = 3600,
    // 12 becomes 43200, and 500 becomes 336 * 3600 = 1209600.
    for (const auto& [hours, seconds] : {std::pair{0, 3600}, std::pair{12, 43200}, std::pair{500, 1209600}}) {
        SCOPED_TRACE(hours);
        service.setCheckIntervalHours("org.sample.viewer", hours);
        EXPECT_EQ(stored("org.sample.viewer", AutoUpdatePolicyService::intervalKey), seconds);
    }
    service.setAutomaticChecks("org.sample.viewer", false);
    EXPECT_FALSE(service.snapshot({app("v", "Viewer", "org.sample.viewer")}).at(0).automaticChecks);

    // The raw text is needed because the JSON form of a date is a string, which would hide a date
    // rewritten as plain text.
    const auto after = PlatformKit::readFile(file);
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->find("<date>2026-01-02T03:04:05Z</date>") != std::string::npos) << *after;
    EXPECT_TRUE(after->find("<data>") != std::string::npos) << *after;
    EXPECT_EQ(stored("org.sample.viewer", "Count"), 3);
}

TEST(AutoUpdatePolicyServiceTest, RefusesUnsafeIdsAndReportsEveryFailedWrite)
{
    const TestSupport::TempHome home;
    const AutoUpdatePolicyService service;
    // A setter refuses the empty id with an error, while snapshot passes over it without a
    // warning.
    for (const char* bundleID : {"../evil", "a/b", "..", ""}) {
        SCOPED_TRACE(bundleID);
        try {
            service.setAutomaticChecks(bundleID, true);
            ADD_FAILURE() << "accepted";
        } catch (const AutoUpdatePolicyError& error) {
            EXPECT_EQ(error.kind(), AutoUpdatePolicyError::Kind::invalidBundleID);
        }
    }
    // Joined to Library/Preferences, ../evil would have landed in this file.
    EXPECT_FALSE(PlatformKit::pathExists(home.file("Library/evil.plist")));

    // A domain that exists but cannot be read is not overwritten.
    const std::string broken = home.file("Library/Preferences/b.broken.plist");
    TestSupport::writeTestFile(broken, "not a property list");
    try {
        // setAll goes on past a failing app and throws one error that names the failed domains
        // together, here b.broken and x/y. Fine is marked as not installed and still gets its
        // value.
        service.setAll({app("1", "Broken", "b.broken"), app("2", "Fine", "b.fine", false), app("3", "Bad", "x/y"),
                        app("4", "No id", std::nullopt)},
                       false);
        ADD_FAILURE() << "no failure reported";
    } catch (const AutoUpdatePolicyError& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find("b.broken"), std::string::npos) << text;
        EXPECT_NE(text.find("x/y"), std::string::npos) << text;
    }
    EXPECT_EQ(PlatformKit::readFile(broken), "not a property list");
    // The failures did not stop the app after them, installed or not.
    EXPECT_EQ(stored("b.fine", AutoUpdatePolicyService::checksKey), false);

    // A domain that cannot be written at all (its folder is a file) is reported too.
    TestSupport::writeTestFile(home.file("not-a-folder"), "x");
    // The folder given here takes the place of the default one. No file can be created below a
    // regular file, so both writes must fail.
    const AutoUpdatePolicyService blocked(home.file("not-a-folder"));
    for (const auto& write : {std::function<void()>([&] { blocked.setAutomaticChecks("b.fine", true); }),
                              std::function<void()>([&] { blocked.setCheckIntervalHours("b.fine", 5); })}) {
        try {
            write();
            ADD_FAILURE() << "no failure reported";
        } catch (const AutoUpdatePolicyError& error) {
            EXPECT_EQ(error.kind(), AutoUpdatePolicyError::Kind::writeFailed);
            EXPECT_NE(std::string(error.what()).find("b.fine"), std::string::npos) << error.what();
        }
    }
    EXPECT_EQ(PlatformKit::readFile(home.file("not-a-folder")), "x");
}
