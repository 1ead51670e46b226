/*
 * Pins the view rules for the hub's sidebar, the account pane and the validation pane by comparing
 * returned values; no widget is built. Most tests walk a table of cases, where a row names a
 * situation, gives the inputs and states the expected result. Badge inputs refer to library
 * statuses and reports by pointer, so those objects are locals that outlive the table. The
 * validation test instead edits one report step by step, so its assertions depend on their order.
 */
#include "DorvaleViewRules/Account.h"
#include "DorvaleViewRules/Hub.h"
#include "DorvaleViewRules/Validation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace DorvaleViewRules;
using DorvaleCore::VarnAccountSessionState;
using Section = Hub::Section;

namespace {

// Sets just the two flags that the fleet badge adds up, besides the id; the other fields keep
// their defaults.
DorvaleCore::VarnLibraryApp app(std::string id, bool versionUpdate, bool sourceStale)
{
    DorvaleCore::VarnLibraryApp result;
    result.id = std::move(id);
    result.versionUpdate = versionUpdate;
    result.sourceStale = sourceStale;
    return result;
}

}  // namespace

// A badge is an optional text, so "no badge" (nullopt) and a badge reading "0" are different
// results. Apps shows "0" once signed in, while updates shows nothing at 0.
TEST(HubTest, SidebarBadgesFollowTheirTable)
{
    DorvaleCore::VarnLibraryStatus empty;
    DorvaleCore::VarnLibraryStatus fleet;
    // a and b contribute a version update, c a stale source and d nothing, which gives the
    // expected "3".
    fleet.apps = {app("a", true, false), app("b", true, false), app("c", false, true), app("d", false, false)};
    DorvaleCore::VarnLibraryStatus twice;
    // One app with both flags yields "2": the badge adds up flags, not distinct apps.
    twice.apps = {app("a", true, true)};
    DorvaleCore::PreShipValidationReport blocked;
    // In both reports ok is the opposite of canShip, so a badge taken from ok would swap "!" and
    // "OK" and fail.
    blocked.ok = true;
    blocked.canShip = false;
    DorvaleCore::PreShipValidationReport ships;
    ships.ok = false;
    ships.canShip = true;

    struct Case {
        const char* name;
        Section section;
        Hub::BadgeInputs inputs;
        std::optional<std::string> badge;
    };
    // Starts from default inputs and applies the row's edit, so a row states just what differs
    // from the default. Rows that store the address of a local capture by reference; the others
    // need no capture.
    const auto in = [](auto edit) {
        Hub::BadgeInputs inputs;
        edit(inputs);
        return inputs;
    };
    // Neighbouring rows isolate one input. A signed-out session with productCount 4 still gives no
    // apps badge, so the session decides before the count does. The same fleet status that gives
    // "3" gives nothing while developerToolsOn is unset. A finished report outranks
    // validationRunning, and the ellipsis appears only when there is no report yet.
    const std::vector<Case> cases{
        {"account never", Section::account, in([](auto& i) { i.session = VarnAccountSessionState::signedIn; }),
         std::nullopt},
        {"apps 0 when signed in", Section::apps, in([](auto& i) { i.session = VarnAccountSessionState::signedIn; }),
         "0"},
        {"apps none when signed out", Section::apps,
         in([](auto& i) { i.session = VarnAccountSessionState::signedOut; i.productCount = 4; }), std::nullopt},
        {"apps none when unknown", Section::apps, in([](auto& i) { i.session = VarnAccountSessionState::unknown; }),
         std::nullopt},
        {"apps none before a status", Section::apps, in([](auto&) {}), std::nullopt},
        {"updates 3", Section::updates, in([](auto& i) { i.storeUpdateCount = 3; }), "3"},
        {"updates none at 0", Section::updates, in([](auto&) {}), std::nullopt},
        {"fleet counts updates and stale sources", Section::fleet,
         in([&](auto& i) { i.developerToolsOn = true; i.library = &fleet; }), "3"},
        {"fleet counts an app twice", Section::fleet,
         in([&](auto& i) { i.developerToolsOn = true; i.library = &twice; }), "2"},
        {"fleet none without apps", Section::fleet,
         in([&](auto& i) { i.developerToolsOn = true; i.library = &empty; }), std::nullopt},
        {"fleet none without developer tools", Section::fleet, in([&](auto& i) { i.library = &fleet; }),
         std::nullopt},
        {"validation: canShip false is !", Section::validation, in([&](auto& i) { i.report = &blocked; }), "!"},
        {"validation: canShip true is OK", Section::validation, in([&](auto& i) { i.report = &ships; }), "OK"},
        {"validation keeps the old report while running", Section::validation,
         in([&](auto& i) { i.report = &ships; i.validationRunning = true; }), "OK"},
        {"validation running without a report", Section::validation,
         in([](auto& i) { i.validationRunning = true; }), "…"},
        {"validation nothing", Section::validation, in([](auto&) {}), std::nullopt},
    };
    for (const Case& c : cases) {
        // The expectation below is shared by the whole table, so the trace is what tells which row
        // failed.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Hub::sidebarBadge(c.section, c.inputs), c.badge);
    }
}

TEST(HubTest, TheDeveloperGroupComesAndGoesWithDeveloperTools)
{
    const auto off = Hub::sidebarGroups(false);
    // Stops the test on a wrong size, because indexing an empty vector in the next check would be
    // undefined behaviour.
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(off[0].sections, (std::vector<Section>{Section::account, Section::apps, Section::updates}));
    const auto on = Hub::sidebarGroups(true);
    ASSERT_EQ(on.size(), 2u);
    EXPECT_EQ(on[1].titleKey, "section.developer");
    EXPECT_EQ(on[1].sections, (std::vector<Section>{Section::fleet, Section::validation}));

    // Switching the tools off removes the group that holds fleet and validation, so a selection
    // there moves to apps. A selection outside that group stays, and so does one made while the
    // tools are on.
    EXPECT_EQ(Hub::sectionAfterDeveloperToolsChange(Section::fleet, false), Section::apps);
    EXPECT_EQ(Hub::sectionAfterDeveloperToolsChange(Section::validation, false), Section::apps);
    EXPECT_EQ(Hub::sectionAfterDeveloperToolsChange(Section::updates, false), Section::updates);
    EXPECT_EQ(Hub::sectionAfterDeveloperToolsChange(Section::fleet, true), Section::fleet);

    EXPECT_EQ(Hub::sectionFromRawValue("apps"), Section::apps);
    // Raw values match exactly: a capital, a leading space or an empty text gives nullopt rather
    // than a default section.
    for (const char* raw : {"Apps", " apps", ""}) {
        EXPECT_EQ(Hub::sectionFromRawValue(raw), std::nullopt) << raw;
    }
    EXPECT_EQ(Hub::titleKey(Section::validation), "section.validation");
    EXPECT_EQ(Hub::iconName(Section::fleet), "shippingbox");
}

// A status is matched by its exact lower-case text. "fail" and "missing" share one look, and
// anything unrecognised, such as "PASS" or an empty text, gets the look of "skip".
TEST(HubTest, GateLooks)
{
    struct Case {
        const char* status;
        Hub::GateLook look;
    };
    for (const Case& c : std::vector<Case>{{"pass", {"checkmark.circle.fill", ChipColor::green}},
                                           {"fail", {"xmark.octagon.fill", ChipColor::red}},
                                           {"missing", {"xmark.octagon.fill", ChipColor::red}},
                                           {"warn", {"exclamationmark.triangle.fill", ChipColor::orange}},
                                           {"skip", {"minus.circle", ChipColor::secondary}},
                                           {"PASS", {"minus.circle", ChipColor::secondary}},
                                           {"", {"minus.circle", ChipColor::secondary}}}) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(Hub::gateLook(c.status), c.look);
    }
}

// The first three flags depend on busy alone in these rows; the last three also need filled
// fields. Filled means not empty, without trimming, so a single space is enough. With "a@b" in the
// first field and nothing in the second, the fourth flag stays false.
TEST(AccountTest, EnableRulesCountSpacesAsFilled)
{
    struct Case {
        const char* name;
        Account::Fields fields;
        bool busy;
        Account::Enabled enabled;
    };
    const std::vector<Case> cases{
        {"empty form", {}, false, {true, true, true, false, false, false}},
        {"spaces count", {" ", "x", " ", " "}, false, {true, true, true, true, true, true}},
        {"empty password", {"a@b", "", "", ""}, false, {true, true, true, false, false, false}},
        {"busy disables every sign-in and sync button", {"a", "b", "c", "d"}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Account::enabled(c.fields, c.busy), c.enabled);
    }
}

// An absent status and an unknown session both count as not signed in.
TEST(AccountTest, StatusRowsAndTheLowerBlock)
{
    using S = VarnAccountSessionState;
    EXPECT_FALSE(Account::showsSignedInActions(std::nullopt));
    EXPECT_FALSE(Account::showsSignedInActions(DorvaleCore::VarnAccountStatus{S::unknown}));
    EXPECT_TRUE(Account::showsSignedInActions(DorvaleCore::VarnAccountStatus{S::signedIn}));
    EXPECT_EQ(Account::statusValue(S::unknown), "unknown");
    // PlanValue carries either a literal text or a text key. With a third status field such as
    // "device-sso" the literal is used and the key stays empty; without it the session picks the
    // key.
    EXPECT_EQ(Account::planValue({S::signedIn}), (Account::PlanValue{"", "common.signedIn"}));
    EXPECT_EQ(Account::planValue({S::signedOut}), (Account::PlanValue{"", "common.none"}));
    EXPECT_EQ(Account::planValue({S::signedIn, std::nullopt, "device-sso"}), (Account::PlanValue{"device-sso", {}}));
}

TEST(AccountTest, EndpointNoticesForOverrideMalformedAndDrift)
{
    // Serves as the baseline: later checks compare with plain.resolved instead of repeating the
    // built-in address.
    const auto plain = Account::endpoint({}, std::nullopt);
    EXPECT_FALSE(plain.override || plain.malformed || plain.drift);

    // Surrounding blanks and the line break are trimmed before the value is used, so both resolved
    // and override hold the bare address.
    const auto overridden = Account::endpoint({{"VARN_BASE_URL", "  http://127.0.0.1:8080 \n"}}, std::nullopt);
    EXPECT_EQ(overridden.resolved, "http://127.0.0.1:8080");
    EXPECT_EQ(overridden.override, "http://127.0.0.1:8080");
    EXPECT_EQ(overridden.malformed, std::nullopt);

    // An ftp address is reported as malformed, in trimmed form, and does not replace the resolved
    // address.
    const auto malformed = Account::endpoint({{"VARN_BASE_URL", " ftp://store "}}, std::nullopt);
    EXPECT_EQ(malformed.override, std::nullopt);
    EXPECT_EQ(malformed.malformed, "ftp://store");
    EXPECT_EQ(malformed.resolved, plain.resolved) << "the production URL";

    // The second argument is compared after trimming, so added blanks are no drift, but a trailing
    // slash is. The comparison is textual and does not treat the two addresses as equal.
    EXPECT_EQ(Account::endpoint({}, " " + plain.resolved + " ").drift, std::nullopt);
    EXPECT_EQ(Account::endpoint({}, plain.resolved + "/").drift, plain.resolved + "/");
}

TEST(ValidationTest, BodyButtonsAndVerdict)
{
    using B = Validation::Body;
    DorvaleCore::PreShipValidationReport report;
    // Precedence is running, then report, then the run button, so a recheck hides an old result
    // while it works.
    EXPECT_EQ(Validation::body(true, &report), B::running) << "progress even with an old report";
    EXPECT_EQ(Validation::body(false, &report), B::report);
    EXPECT_EQ(Validation::body(false, nullptr), B::runButton);
    EXPECT_TRUE(Validation::validatesOnAppearance(nullptr));
    EXPECT_FALSE(Validation::validatesOnAppearance(&report));

    // Either argument being true is enough to disable the recheck.
    EXPECT_TRUE(Validation::recheckEnabled(false, false));
    EXPECT_FALSE(Validation::recheckEnabled(true, false));
    EXPECT_FALSE(Validation::recheckEnabled(false, true));

    EXPECT_FALSE(Validation::offersInstallMissingTools(report));
    report.missingRequiredTools = {"probitt"};
    EXPECT_TRUE(Validation::offersInstallMissingTools(report));

    report.ok = true;
    // Verdict keys are C strings, so the check must compare characters; EXPECT_EQ would compare
    // pointers. Here canShip still has its default, and the next step changes that one field to
    // flip the verdict.
    EXPECT_STREQ(Validation::verdictKey(report), "DorvaleHubValidationPane.label-2") << "only canShip decides";
    report.canShip = true;
    EXPECT_STREQ(Validation::verdictKey(report), "DorvaleHubValidationPane.label");
}
