/*
 * Turns the caller's records of installed bundles, running applications and expected extensions
 * into health issues, one method per kind of problem. The methods share no state, so they can run
 * in any order, and each gives an empty list when it finds nothing. The feed check also looks
 * inside the bundles on disk; the others judge by the records alone. Its issues keep the input
 * order, while the other checks sort by bundle id or application name so that their output is
 * steady.
 */
#include "InstallHealthKit/BundleAudit.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/PropertyList.h"
#include "PlatformKit/Unicode.h"

#include <algorithm>
#include <map>

using namespace InstallHealthKit;

namespace {

using Kind = HealthIssue::Kind;
using Severity = HealthIssue::Severity;

// The separator goes only between parts: "a" and "b" with ", " give "a, b", and an empty list
// gives an empty text.
std::string joined(const std::vector<std::string>& parts, std::string_view separator)
{
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            text += separator;
        }
        text += parts[i];
    }
    return text;
}

// Byte order is code-point order for UTF-8; stable, so equal keys keep the input order.
template <class T, class Key>
std::vector<T> sortedBy(std::vector<T> values, Key key)
{
    // The key is computed afresh for both sides of each comparison, so it must be cheap and give
    // the same result for the same element.
    std::stable_sort(values.begin(), values.end(), [&](const T& a, const T& b) { return key(a) < key(b); });
    return values;
}

// A missing or unreadable Info.plist counts as having no feed, so such a bundle gets no finding
// from the feed check.
bool hasFeed(const std::string& bundlePath)
{
    const std::string plist = bundlePath + "/Contents/Info.plist";
    if (!PlatformKit::pathExists(plist)) {
        return false;
    }
    const auto info = PlatformKit::readPropertyList(plist);
    if (!info || !info->is_object()) {
        return false;
    }
    const auto feed = info->find("FXFeedURL");
    // The type test must come before get, which throws on a value that is not a string.
    return feed != info->end() && feed->is_string() && !feed->get<std::string>().empty();
}

}  // namespace

const std::set<std::string>& BundleAudit::cutoffDenyListAppNames()
{
    // Deliberately empty: the list of cut-off applications is not part of this code.
    static const std::set<std::string> names;
    // The static set lives until the program ends, so the returned reference stays valid for
    // callers.
    return names;
}

// Paths are counted as given, without removing repeats, so the caller must list each bundle once.
// Two different paths under one id give a single issue that names both.
std::vector<HealthIssue> BundleAudit::auditDuplicateBundleIDs(const std::vector<InstalledBundle>& bundles) const
{
    std::map<std::string, std::vector<std::string>> pathsByID;  // ordered by bundle id, bytewise
    for (const InstalledBundle& bundle : bundles) {
        pathsByID[bundle.bundleID].push_back(bundle.path);
    }
    std::vector<HealthIssue> issues;
    for (auto& [bundleID, paths] : pathsByID) {
        if (paths.size() < 2) {
            continue;
        }
        // Sorting makes the issue's text independent of the order in which the bundles were found.
        std::sort(paths.begin(), paths.end());
        // The text before the list ends with its own line break and indent because joined adds
        // none ahead of the first path.
        issues.emplace_back(Kind::duplicateBundleID, Severity::warning, bundleID,
                            "같은 bundle id 의 .app 이 " + std::to_string(paths.size()) + "개다:\n    "
                                + joined(paths, "\n    "),
                            "정본이 아닌 **경로**를 지운다 — 이름이 같아도 다른 앱일 수 있으니 지우기 전에 그 경로의 "
                            "CFBundleIdentifier 를 확인한다.",
                            false);
    }
    return issues;
}

// One running copy is normal, so a count of 2 is the first to be reported. Exempt applications are
// matched by their exact bundle id, letter case included.
std::vector<HealthIssue> BundleAudit::auditDuplicateInstances(const std::vector<InstalledBundle>& bundles,
                                                              const std::set<std::string>& multiInstanceByDesign) const
{
    std::vector<InstalledBundle> running;
    for (const InstalledBundle& bundle : bundles) {
        if (bundle.runningInstances > 1 && !multiInstanceByDesign.contains(bundle.bundleID)) {
            running.push_back(bundle);
        }
    }
    std::vector<HealthIssue> issues;
    for (const InstalledBundle& bundle : sortedBy(std::move(running), [](const InstalledBundle& b) { return b.bundleID; })) {
        issues.emplace_back(Kind::duplicateInstance, Severity::error, bundle.bundleID,
                            bundle.name + " 프로세스가 " + std::to_string(bundle.runningInstances) + "개 떠 있다.",
                            "LaunchAgent 가 직접 exec 하는지 먼저 보고(open -a 로 교정), 앱에 Brannick 가드가 있는지 "
                            "확인한다.",
                            false);
    }
    return issues;
}

// Both sides are lowercased and then compared whole: an entry "foo" matches a running "Foo" but
// not "Foo Helper". Each matching record gives its own issue, so an application listed twice is
// reported twice. Sorting goes by name although the subject is the bundle id.
std::vector<HealthIssue> BundleAudit::auditDenyListRunning(const std::vector<RunningApplication>& running,
                                                           const std::set<std::string>& denyList) const
{
    std::set<std::string> denied;
    for (const std::string& name : denyList) {
        denied.insert(PlatformKit::lowercased(name));
    }
    std::vector<RunningApplication> found;
    for (const RunningApplication& app : running) {
        if (denied.contains(PlatformKit::lowercased(app.name))) {
            found.push_back(app);
        }
    }
    std::vector<HealthIssue> issues;
    for (const RunningApplication& app : sortedBy(std::move(found), [](const RunningApplication& a) { return a.name; })) {
        issues.emplace_back(Kind::denyListRunning, Severity::warning, app.bundleID,
                            app.name + " 이(가) 실행 중이다 — cutoff deny-list 앱이므로 꺼야 한다.",
                            "앱을 종료한다. 로그인 항목·Background Items 에서도 제거한다.", false);
    }
    return issues;
}

std::vector<HealthIssue> BundleAudit::auditFennexFeedWithoutFramework(const std::vector<InstalledBundle>& bundles) const
{
    std::vector<HealthIssue> issues;
    for (const InstalledBundle& bundle : bundles) {
        // The framework is looked for only when the bundle has a feed, since its absence means
        // nothing otherwise.
        if (!hasFeed(bundle.path) || PlatformKit::pathExists(bundle.path + "/Contents/Frameworks/Fennex.framework")) {
            continue;
        }
        issues.emplace_back(Kind::fennexFeedWithoutFramework, Severity::warning, bundle.bundleID,
                            bundle.name + " 에 FXFeedURL 이 있지만 Fennex.framework 가 없다 — 피드가 동작하지 않는다.",
                            "빌드 스크립트의 ensure_fennex_feed 게이트를 확인하거나 FXFeedURL 을 제거한다.", false);
    }
    return issues;
}

// Every installed copy with the expected id is checked by itself, so two incomplete copies give
// two issues with the same subject. An expectation whose bundle is not installed gives none.
std::vector<HealthIssue> BundleAudit::auditMissingExtensions(const std::vector<InstalledBundle>& bundles,
                                                             const std::vector<ExtensionExpectation>& expectations) const
{
    std::vector<HealthIssue> issues;
    for (const ExtensionExpectation& expectation :
         sortedBy(expectations, [](const ExtensionExpectation& e) { return e.bundleID; })) {
        for (const InstalledBundle& bundle : bundles) {
            if (bundle.bundleID != expectation.bundleID) {
                continue;
            }
            std::set<std::string> present;
            for (const std::string& extension : bundle.embeddedExtensions) {
                // Expectations hold bare names, so the embedded paths are cut to their last
                // component: "PlugIns/A.appex" satisfies "A.appex". If "B.appex" is required as
                // well, it alone ends up in the missing list.
                present.insert(PlatformKit::lastPathComponent(extension));
            }
            std::vector<std::string> missing;
            for (const std::string& name : expectation.requiredNames) {
                if (!present.contains(name)) {
                    missing.push_back(name);
                }
            }
            if (missing.empty()) {
                continue;
            }
            issues.emplace_back(Kind::missingExtension, Severity::error, expectation.bundleID,
                                "설치본에 " + joined(missing, ", ")
                                    + " 이(가) 없다 — 공용 설치 스크립트로 덮이면 확장이 조용히 빠진다.",
                                "그 앱의 scripts/install-app.sh 로 재설치한다(공용 install-macos-app.sh 는 확장을 안 "
                                "만든다).",
                                false);
        }
    }
    return issues;
}
