/*
 * Checks the plain records of the library hub: the flags, labels and counts they derive from their
 * fields, and the JSON they are written to and read from. Round trips go through toJson,
 * writeJson, parse and fromJson and must give back an equal record. The reading rules are then
 * tried on edited copies of valid JSON, so that each refusal comes down to one known change. The
 * tests share no records, only the helpers app() and parse().
 */
#include "DorvaleCore/DorvaleDoctorReport.h"
#include "DorvaleCore/DorvaleSection.h"
#include "DorvaleCore/DorvaleStatus.h"
#include "DorvaleCore/VarnAccountStatus.h"
#include "DorvaleCore/VarnEndpoint.h"
#include "DorvaleCore/VarnLibraryApp.h"
#include "DorvaleCore/VarnLibraryStatus.h"
#include "DorvaleCore/VarnLifecycleResult.h"

#include "TempHome.h"

#include "LocalizationKit/CLILocalization.h"

#include "PlatformKit/Json.h"

#include <gtest/gtest.h>

using namespace DorvaleCore;

namespace {

// Builds the record through make(), which derives updateAvailable from versionUpdate and
// sourceStale. The result is a plain value: changing one of those flags on a copy afterwards does
// not derive it again. entitled follows installable, so a test that needs them to differ must set
// it itself.
VarnLibraryApp app(bool installed, bool installable, bool versionUpdate, bool sourceStale)
{
    return VarnLibraryApp::make(VarnLibraryApp{.id = "app", .displayName = "App", .bundleNames = {"App"},
                                               .installed = installed, .installable = installable,
                                               .entitled = installable, .versionUpdate = versionUpdate,
                                               .sourceStale = sourceStale, .summary = "s"});
}

nlohmann::json parse(const std::string& text)
{
    return PlatformKit::parseJson(text);
}

TEST(VarnLibraryAppTest, UpdateAvailableDefaultsToEitherFlagUnlessGiven)
{
    // Either flag alone is enough, and with neither the derived value is false.
    EXPECT_TRUE(app(true, true, true, false).updateAvailable);
    EXPECT_TRUE(app(true, true, false, true).updateAvailable);
    EXPECT_FALSE(app(true, true, false, false).updateAvailable);
    // The explicit second argument wins over the derivation: both flags are set, yet false is
    // kept.
    EXPECT_FALSE(VarnLibraryApp::make(app(true, true, true, true), false).updateAvailable);
}

TEST(VarnLibraryAppTest, DerivedFlags)
{
    const VarnLibraryApp installed = app(true, true, false, false);
    EXPECT_FALSE(installed.canInstall());
    // Neither update flag is set here, so canUpdate() does not wait for a known update; it holds
    // for an installed app that is installable.
    EXPECT_TRUE(installed.canUpdate());
    EXPECT_FALSE(installed.canOpen()) << "no install path";
    EXPECT_FALSE(installed.canUninstall());
    // Only the path differs from the record above, so opening and uninstalling turn on installPath
    // and not on the installed flag alone.
    VarnLibraryApp withPath = installed;
    withPath.installPath = "/Applications/App.app";
    EXPECT_TRUE(withPath.canOpen() && withPath.canUninstall());
    const VarnLibraryApp missing = app(false, true, false, false);
    EXPECT_TRUE(missing.canInstall());
    EXPECT_FALSE(missing.canUpdate());
}

TEST(VarnLibraryAppTest, VersionLabelTable)
{
    // The temporary home is in place before the first text lookup, so the expected texts and
    // versionLabel() see the same environment.
    TestSupport::TempHome home;
    // Builds the expected text with the localized format itself, so the table checks which version
    // is put in and does not pin the wording of one language.
    const auto pending = [](const std::string& version) {
        return LocalizationKit::CLILocalization::format("Models.return-2", {version});
    };
    struct Case {
        const char* name;
        bool installed;
        bool update;
        std::optional<std::string> installedVersion;
        std::optional<std::string> version;
        std::optional<std::string> expected;
    };
    // With an update, two different versions give an arrow: "1.2" and " 1.3 " are compared after
    // trimming and shown as 1.2 → 1.3. Equal versions, or just one usable version, give the
    // pending text with that version; a blank one counts as absent. Without an update one bare
    // version is shown: the source version when the app is not installed, otherwise the installed
    // one with the source version as fallback.
    const std::vector<Case> cases{
        {"arrow, source trimmed", true, true, "1.2", " 1.3 ", "1.2 \u2192 1.3"},
        {"same versions", true, true, "1.2", "1.2", pending("1.2")},
        {"blank installed version", true, true, "  ", "2.0", pending("2.0")},
        {"only installed version", true, true, "1.1", std::nullopt, pending("1.1")},
        {"no versions", true, true, std::nullopt, std::nullopt, std::nullopt},
        {"not installed shows source", false, false, "1.0", " 2.0\n", "2.0"},
        {"up to date shows installed", true, false, "1.0", "2.0", "1.0"},
        {"up to date without installed version", true, false, std::nullopt, "2.0", "2.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VarnLibraryApp value = app(c.installed, true, false, false);
        // Set directly, while versionUpdate and sourceStale stay false: the label depends on
        // updateAvailable and not on the flags it is usually derived from.
        value.updateAvailable = c.update;
        value.installedVersion = c.installedVersion;
        value.version = c.version;
        EXPECT_EQ(value.versionLabel(), c.expected);
    }
}

TEST(VarnLibraryAppTest, JsonRoundTripAndReadingRules)
{
    // Each of the six optional keys checked further down gets a value, so a key lost in writing or
    // reading breaks the equality.
    VarnLibraryApp full = app(true, true, true, false);
    full.sourceDirectory = "apps/x";
    full.version = "1.3";
    full.installedVersion = "1.2";
    full.installPath = "/Applications/X.app";
    full.bundleIdentifier = "net.kelvane.x";
    full.productId = 42;
    EXPECT_EQ(VarnLibraryApp::fromJson(parse(PlatformKit::writeJson(full.toJson()))), full);

    // This record has none of the optional values. Its JSON is also the valid starting point for
    // the refusals below.
    const VarnLibraryApp bare = app(false, false, false, false);
    const auto written = parse(PlatformKit::writeJson(bare.toJson()));
    for (const char* key : {"sourceDirectory", "version", "installedVersion", "installPath", "bundleIdentifier", "productId"}) {
        EXPECT_FALSE(written.contains(key)) << key << " is left out, not null";
    }

    // Null is never written for an absent value, but it is accepted on reading and means the same
    // as a missing key.
    nlohmann::json withNull = written;
    withNull["productId"] = nullptr;
    EXPECT_EQ(VarnLibraryApp::fromJson(withNull).productId, std::nullopt);

    struct Bad {
        const char* name;
        std::function<void(nlohmann::json&)> change;
    };
    // Each change breaks one rule. updateAvailable must be present although make() could derive
    // it, text is not converted to a boolean, and 1.5 is refused, not cut down to 1.
    for (const Bad& bad : std::vector<Bad>{
             {"no updateAvailable", [](nlohmann::json& j) { j.erase("updateAvailable"); }},
             {"installed as text", [](nlohmann::json& j) { j["installed"] = "true"; }},
             {"fractional productId", [](nlohmann::json& j) { j["productId"] = 1.5; }},
             {"bundleNames not a list", [](nlohmann::json& j) { j["bundleNames"] = "App"; }},
             {"no summary", [](nlohmann::json& j) { j.erase("summary"); }},
         }) {
        SCOPED_TRACE(bad.name);
        // A fresh copy for each case, so that one change cannot hide behind an earlier one.
        nlohmann::json json = written;
        bad.change(json);
        EXPECT_THROW((void)VarnLibraryApp::fromJson(json), PlatformKit::JsonDecodeError);
    }
}

TEST(VarnLibraryStatusTest, CountsFollowAppsAndWrittenCountsAreIgnored)
{
    // The first app is installed and has no update; the second is not installed but has a version
    // update. That gives installed=1/2, installable=2, versionUpdates=1 and sourceStale=0, so an
    // update is counted for an app that is not installed too.
    const VarnLibraryStatus status{.apps = {app(true, true, false, false), app(false, true, true, false)},
                                   .catalogSource = "monorepo+local"};
    EXPECT_EQ(status.summaryLine(), "apps installed=1/2 installable=2 versionUpdates=1 sourceStale=0");
    EXPECT_EQ(VarnLibraryStatus{}.summaryLine(), "apps installed=0/0 installable=0 versionUpdates=0 sourceStale=0");

    auto json = parse(PlatformKit::writeJson(status.toJson()));
    EXPECT_EQ(json.size(), 8u) << "no repoRoot";
    EXPECT_EQ(json["updateCount"], 1);
    // The counts are written for other readers of the JSON but not read back: the 5 is ignored and
    // one installed app is counted again from the list. A missing catalogSource is filled in with
    // "local-shell".
    json["installedCount"] = 5;
    json.erase("catalogSource");
    const VarnLibraryStatus read = VarnLibraryStatus::fromJson(json);
    EXPECT_EQ(read.installedCount(), 1u);
    EXPECT_EQ(read.catalogSource, "local-shell");
    EXPECT_EQ(parse(PlatformKit::writeJson(read.toJson()))["installedCount"], 1);

    VarnLibraryStatus rooted = status;
    // An absent repoRoot is left out, and setting it adds the ninth key.
    rooted.repoRoot = "/src/mono";
    EXPECT_EQ(rooted.toJson().size(), 9u);
    // The app list has no default, unlike catalogSource: without it the status is refused.
    EXPECT_THROW((void)VarnLibraryStatus::fromJson(parse(R"({"catalogSource":"x"})")), PlatformKit::JsonDecodeError);
}

TEST(VarnAccountStatusTest, SummaryLinesAndJson)
{
    // No accountLabel is given, so the line names the production host; signInURL is not used for
    // it.
    const VarnAccountStatus signedIn{.session = VarnAccountSessionState::signedIn, .signInURL = "https://x"};
    EXPECT_EQ(signedIn.summaryLine(), "account:signed-in host=" + std::string(VarnEndpoint::productionHost()));
    VarnAccountStatus labelled = signedIn;
    labelled.accountLabel = "store.example";
    labelled.planLabel = "device-sso";
    // The label takes the place of the host, and planLabel does not show in the line.
    EXPECT_EQ(labelled.summaryLine(), "account:signed-in host=store.example");
    EXPECT_EQ((VarnAccountStatus{.session = VarnAccountSessionState::signedOut}).summaryLine(), "account:signed-out");
    EXPECT_EQ((VarnAccountStatus{.session = VarnAccountSessionState::unknown}).summaryLine(), "account:unknown");

    EXPECT_EQ(VarnAccountStatus::fromJson(parse(PlatformKit::writeJson(labelled.toJson()))), labelled);
    // A null label reads as an absent one, so the result equals a record that never had it.
    EXPECT_EQ(VarnAccountStatus::fromJson(parse(R"({"session":"unknown","signInURL":"u","accountLabel":null})")),
              (VarnAccountStatus{.session = VarnAccountSessionState::unknown, .signInURL = "u"}));
    // The session name must match in case, signInURL is required, and the top level must be an
    // object.
    for (const char* bad : {R"({"session":"signedin","signInURL":"u"})", R"({"session":"signedIn"})", "[]"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW((void)VarnAccountStatus::fromJson(parse(bad)), PlatformKit::JsonDecodeError);
    }
}

TEST(DorvaleStatusTest, SummaryLineAndNestedJson)
{
    const DorvaleStatus status{.phase = "hub-ia-v1", .product = "Dorvale",
                               .account = {.session = VarnAccountSessionState::signedOut, .signInURL = "u"},
                               .library = {.apps = {app(true, true, false, true)}, .catalogSource = "installed-only"}};
    // sections was not given above, so this is the default list of the record.
    EXPECT_EQ(status.sections, (std::vector<std::string>{"account", "apps", "store", "updates"}));
    // The line joins the product, the phase, the account line and the library line, so a change to
    // either nested summaryLine() shows here as well.
    EXPECT_EQ(status.summaryLine(), "Dorvale phase=hub-ia-v1 account:signed-out apps installed=1/1 installable=1 "
                                    "versionUpdates=0 sourceStale=1");
    const DorvaleDoctorReport report{.ok = false, .phase = "hub-ia-v1",
                                     .issues = {{.id = "keychain", .severity = "warn", .message = "m"}},
                                     .status = status};
    const auto json = parse(PlatformKit::writeJson(report.toJson()));
    EXPECT_EQ(json["status"]["library"]["sourceStaleCount"], 1) << "nested counts are written";
    EXPECT_EQ(DorvaleDoctorReport::fromJson(json), report);
    // The default for sections holds only when the record is built in code; on reading, the key is
    // required.
    auto noSections = json["status"];
    noSections.erase("sections");
    EXPECT_THROW((void)DorvaleStatus::fromJson(noSections), PlatformKit::JsonDecodeError);

    // Equality covers the message too, so two issues with the same id can still differ.
    const DorvaleDoctorIssue a{.id = "x", .severity = "warn", .message = "one"};
    const DorvaleDoctorIssue b{.id = "x", .severity = "warn", .message = "two"};
    EXPECT_NE(a, b);
    EXPECT_EQ(a.id, b.id);
}

TEST(VarnLifecycleResultTest, AllKeysRequired)
{
    const VarnLifecycleResult result{.ok = true, .action = "install", .appID = "x", .message = "done", .log = "l"};
    const auto json = parse(PlatformKit::writeJson(result.toJson()));
    EXPECT_EQ(VarnLifecycleResult::fromJson(json), result);
    // Removes one key at a time from a full copy; a result without its log is refused just like
    // one without ok.
    for (const char* key : {"ok", "action", "appID", "message", "log"}) {
        SCOPED_TRACE(key);
        auto missing = json;
        missing.erase(key);
        EXPECT_THROW((void)VarnLifecycleResult::fromJson(missing), PlatformKit::JsonDecodeError);
    }
}

TEST(DorvaleSectionTest, RawValuesOrderAndTitles)
{
    TestSupport::TempHome home;
    std::vector<std::string> raw;
    // Converts each section to its raw value and back while collecting the order, which must equal
    // the default sections of DorvaleStatus.
    for (const DorvaleSection section : allDorvaleSections) {
        raw.emplace_back(rawValue(section));
        EXPECT_EQ(sectionFromRawValue(rawValue(section)), section);
    }
    EXPECT_EQ(raw, (std::vector<std::string>{"account", "apps", "store", "updates"}));
    // The lookup is case-sensitive and answers nullopt for an unknown name instead of throwing.
    EXPECT_EQ(sectionFromRawValue("Account"), std::nullopt);
    // The two titles use keys of different form, so the key cannot be built from the raw value
    // alone.
    EXPECT_EQ(title(DorvaleSection::store), LocalizationKit::CLILocalization::string("Models.return"));
    EXPECT_EQ(title(DorvaleSection::apps), LocalizationKit::CLILocalization::string("section.apps"));
}

}  // namespace
