/*
 * Checks five audits over lists of installed bundles and running applications, comparing complete
 * issue lists with their texts, severities and order. The feed test puts bundles on disk, while
 * the others describe them with made-up paths. Inputs are mostly shuffled, because the order of
 * the result is part of what is checked: some audits sort by bundle id or running name, and the
 * feed audit keeps the input order. An audit's wording can therefore not change without a change
 * here.
 */
#include "InstallHealthKit/BundleAudit.h"

#include "PlatformKit/PropertyList.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace InstallHealthKit;
using Kind = HealthIssue::Kind;
using Severity = HealthIssue::Severity;
using TestSupport::writeTestFile;
namespace fs = std::filesystem;

namespace {

// The remedy texts are compared character for character as part of each expected issue, including
// the Korean wording and the asterisks.
constexpr const char* duplicateRemedy =
    "정본이 아닌 **경로**를 지운다 — 이름이 같아도 다른 앱일 수 있으니 지우기 전에 그 경로의 CFBundleIdentifier 를 "
    "확인한다.";
constexpr const char* instanceRemedy =
    "LaunchAgent 가 직접 exec 하는지 먼저 보고(open -a 로 교정), 앱에 Brannick 가드가 있는지 확인한다.";
constexpr const char* denyRemedy = "앱을 종료한다. 로그인 항목·Background Items 에서도 제거한다.";
constexpr const char* feedRemedy = "빌드 스크립트의 ensure_fennex_feed 게이트를 확인하거나 FXFeedURL 을 제거한다.";
constexpr const char* extensionRemedy =
    "그 앱의 scripts/install-app.sh 로 재설치한다(공용 install-macos-app.sh 는 확장을 안 만든다).";

// The defaults describe a bundle that is not running and has no extensions, so a test names just
// the fields its audit looks at.
InstalledBundle bundle(std::string path, std::string id, std::string name = "App", int running = 0,
                       std::vector<std::string> extensions = {})
{
    return InstalledBundle{.path = std::move(path), .bundleID = std::move(id), .name = std::move(name),
                           .embeddedExtensions = std::move(extensions), .runningInstances = running};
}

TEST(BundleAuditTest, EmptyInputsGiveNothing)
{
    const BundleAudit audit;
    EXPECT_TRUE(audit.auditDuplicateBundleIDs({}).empty());
    EXPECT_TRUE(audit.auditDuplicateInstances({}, {}).empty());
    // A name on the deny list gives no issue by itself; an application of that name has to be
    // running.
    EXPECT_TRUE(audit.auditDenyListRunning({}, {"Pendrel"}).empty());
    EXPECT_TRUE(audit.auditFennexFeedWithoutFramework({}).empty());
    EXPECT_TRUE(audit.auditMissingExtensions({}, {}).empty());
    EXPECT_TRUE(BundleAudit::cutoffDenyListAppNames().empty()) << "the built-in list's names are not known here";
}

TEST(BundleAuditTest, DuplicateBundleIDsByIdWithSortedPaths)
{
    // Ids and paths arrive unsorted: alpha's copies come as /z, /a, /c and must be listed as /a,
    // /c, /z. The id ending in "Beta" is separate from "beta"; if case were ignored, beta would
    // have three copies instead of two.
    const std::vector<InstalledBundle> bundles = {
        bundle("/Applications/b.app", "net.kelvane.beta"),  bundle("/z/Alpha.app", "net.kelvane.alpha"),
        bundle("/Applications/once.app", "net.kelvane.once"), bundle("/a/Alpha.app", "net.kelvane.alpha"),
        bundle("/c/Alpha.app", "net.kelvane.alpha"),          bundle("/x/B.app", "net.kelvane.Beta"),
        bundle("/Users/me/Applications/b.app", "net.kelvane.beta"),
    };
    // Copies are grouped into one issue per id, which carries their number and one indented line
    // for each path.
    const std::vector<HealthIssue> expected = {
        HealthIssue(Kind::duplicateBundleID, Severity::warning, "net.kelvane.alpha",
                    "같은 bundle id 의 .app 이 3개다:\n    /a/Alpha.app\n    /c/Alpha.app\n    /z/Alpha.app",
                    duplicateRemedy, false),
        HealthIssue(Kind::duplicateBundleID, Severity::warning, "net.kelvane.beta",
                    "같은 bundle id 의 .app 이 2개다:\n    /Applications/b.app\n    /Users/me/Applications/b.app",
                    duplicateRemedy, false),
    };
    EXPECT_EQ(BundleAudit().auditDuplicateBundleIDs(bundles), expected) << "case matters; one copy is no issue";
}

TEST(BundleAuditTest, DuplicateInstancesOutsideTheExemptions)
{
    // Two instances are the smallest number that gives an issue, so the bundles with one and zero
    // stay silent. The count comes from the bundle record.
    const std::vector<InstalledBundle> bundles = {
        bundle("/p", "net.kelvane.pendrel", "Pendrel", 2), bundle("/o", "net.kelvane.once", "Once", 1),
        bundle("/m", "net.kelvane.multi", "Multi", 5),     bundle("/A", "Net.kelvane.upper", "Upper", 3),
        bundle("/z", "net.kelvane.idle", "Idle", 0),
    };
    const HealthIssue pendrel(Kind::duplicateInstance, Severity::error, "net.kelvane.pendrel",
                              "Pendrel 프로세스가 2개 떠 있다.", instanceRemedy, false);
    const HealthIssue multi(Kind::duplicateInstance, Severity::error, "net.kelvane.multi", "Multi 프로세스가 5개 떠 있다.",
                            instanceRemedy, false);
    const HealthIssue upper(Kind::duplicateInstance, Severity::error, "Net.kelvane.upper", "Upper 프로세스가 3개 떠 있다.",
                            instanceRemedy, false);
    // Sorting by id compares bytes, so the capital "N" puts upper before multi and pendrel,
    // although it came after them in the input.
    EXPECT_EQ(BundleAudit().auditDuplicateInstances(bundles, {}), (std::vector<HealthIssue>{upper, multi, pendrel}));
    // An exemption is given as a bundle id and removes that bundle's issue, however many instances
    // run.
    EXPECT_EQ(BundleAudit().auditDuplicateInstances(bundles, {"net.kelvane.multi"}),
              (std::vector<HealthIssue>{upper, pendrel}));
}

TEST(BundleAuditTest, DenyListIgnoresLetterCaseAndShowsTheRunningName)
{
    // Two names differ just in letter case, and each must give its own issue. "Zeldas" contains a
    // listed name but must not match.
    const std::vector<RunningApplication> running = {
        {"zeLDA", "net.kelvane.zelda"}, {"Safe", "net.kelvane.safe"}, {"Ärger", "net.kelvane.aerger"},
        {"Zelda", "net.kelvane.zelda2"}, {"Zeldas", "net.kelvane.zeldas"},
    };
    const auto issue = [](const std::string& name, const std::string& id) {
        return HealthIssue(Kind::denyListRunning, Severity::warning, id,
                           name + " 이(가) 실행 중이다 — cutoff deny-list 앱이므로 꺼야 한다.", denyRemedy, false);
    };
    // Case folding has to reach beyond ASCII, since "äRGER" must find "Ärger". The order uses the
    // unfolded bytes: "Z" comes before "z", and the first UTF-8 byte of "Ä" is higher than both.
    EXPECT_EQ(BundleAudit().auditDenyListRunning(running, {"ZELDA", "äRGER"}),
              (std::vector<HealthIssue>{issue("Zelda", "net.kelvane.zelda2"), issue("zeLDA", "net.kelvane.zelda"),
                                        issue("Ärger", "net.kelvane.aerger")}))
        << "sorted by the name as received; an exact match only";
    EXPECT_TRUE(BundleAudit().auditDenyListRunning(running, BundleAudit::cutoffDenyListAppNames()).empty());
}

TEST(BundleAuditTest, FeedWithoutTheFrameworkOnFixtureBundles)
{
    TestSupport::TempHome home;
    // Without a feed value no Info.plist is written at all. The value is JSON so that a case can
    // store a number instead of a text. An empty framework folder is enough to count as present.
    const auto make = [&](const std::string& name, const std::optional<nlohmann::json>& feed, bool framework) {
        const std::string path = home.file("Applications/" + name + ".app");
        fs::create_directories(path + "/Contents");
        if (feed) {
            nlohmann::json info = {{"CFBundleName", name}};
            info["FXFeedURL"] = *feed;
            PlatformKit::writePropertyList(path + "/Contents/Info.plist", info);
        }
        if (framework) {
            fs::create_directories(path + "/Contents/Frameworks/Fennex.framework");
        }
        return bundle(path, "net.kelvane." + name, name);
    };
    const InstalledBundle broken = make("Broken", "https://updates.kelvane.net/broken.xml", false);
    // "x" is no web address but still a non-empty text, so an issue is expected: the form of the
    // feed value plays no part.
    const InstalledBundle also = make("Also", "x", false);
    // Between the two bundles with an issue stand the silent cases: framework present, empty feed,
    // feed that is a number, no property list, and no bundle at the path.
    const std::vector<InstalledBundle> bundles = {
        broken,
        make("Shipped", "https://updates.kelvane.net/shipped.xml", true),
        make("EmptyFeed", "", false),
        make("NumberFeed", 7, false),
        make("NoPlist", std::nullopt, false),
        bundle(home.file("Applications/Missing.app"), "net.kelvane.missing", "Missing"),
        also,
    };
    // A property list that cannot be parsed must be passed over like a missing one, with no issue
    // and no exception out of the audit.
    writeTestFile(home.file("Applications/Garbled.app/Contents/Info.plist"), "not a property list");
    std::vector<InstalledBundle> withGarbled = bundles;
    withGarbled.push_back(bundle(home.file("Applications/Garbled.app"), "net.kelvane.garbled", "Garbled"));

    const auto issue = [](const InstalledBundle& b) {
        return HealthIssue(Kind::fennexFeedWithoutFramework, Severity::warning, b.bundleID,
                           b.name + " 에 FXFeedURL 이 있지만 Fennex.framework 가 없다 — 피드가 동작하지 않는다.",
                           feedRemedy, false);
    };
    // "Broken" comes before "Also" in the input, so sorting by name or id would fail here.
    EXPECT_EQ(BundleAudit().auditFennexFeedWithoutFramework(withGarbled), (std::vector<HealthIssue>{issue(broken), issue(also)}))
        << "in input order";
}

TEST(BundleAuditTest, MissingExtensionsPerCopyGroupedByExpectation)
{
    // The first copy has both expected extensions, one given as a full path and one as a bare
    // name, so it gives no issue. The other two copies have none.
    const std::vector<InstalledBundle> bundles = {
        bundle("/one/Pendrel.app", "net.kelvane.pendrel", "Pendrel", 0,
               {"/one/Pendrel.app/Contents/PlugIns/Share.appex", "Widget.appex"}),
        bundle("/Alpha.app", "net.kelvane.alpha", "Alpha", 0, {}),
        bundle("/two/Pendrel.app", "net.kelvane.pendrel", "Pendrel", 0, {}),
        bundle("/three/Pendrel.app", "net.kelvane.pendrel", "Pendrel", 0, {}),
    };
    // An expectation for an id that is not installed gives nothing. The second, empty one for
    // alpha neither adds an issue nor cancels the first.
    const std::vector<ExtensionExpectation> expectations = {
        {"net.kelvane.pendrel", {"Widget.appex", "Share.appex"}},
        {"net.kelvane.alpha", {"Finder.appex"}},
        {"net.kelvane.nobody", {"Ghost.appex"}},
        {"net.kelvane.alpha", {}},
    };
    const auto issue = [](const std::string& id, const std::string& names) {
        return HealthIssue(Kind::missingExtension, Severity::error, id,
                           "설치본에 " + names + " 이(가) 없다 — 공용 설치 스크립트로 덮이면 확장이 조용히 빠진다.",
                           extensionRemedy, false);
    };
    // Missing names follow the order of the expectation, so Widget stands before Share although
    // sorting would swap them.
    const HealthIssue pendrel = issue("net.kelvane.pendrel", "Widget.appex, Share.appex");
    // Alpha comes first although pendrel leads both inputs. The issue text holds no path, so the
    // two pendrel issues are equal and must not be merged into one.
    EXPECT_EQ(BundleAudit().auditMissingExtensions(bundles, expectations),
              (std::vector<HealthIssue>{issue("net.kelvane.alpha", "Finder.appex"), pendrel, pendrel}))
        << "a full path counts by its last component; two bare copies give two equal issues";
}

}  // namespace
