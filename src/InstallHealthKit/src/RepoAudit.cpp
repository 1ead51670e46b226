/*
 * Checks each app's install script against how the app is built and named. A script that hands
 * over to the shared installer is examined only for extensions the app's own make script would
 * add; a script of its own is examined only for a hardcoded bundle name that differs from the
 * app's. An app therefore gets at most one issue, and one without an install script gets none.
 */
#include "InstallHealthKit/RepoAudit.h"

#include "PlatformKit/RegularExpression.h"

#include <algorithm>
#include <array>

using namespace InstallHealthKit;

// Only text before the first "#" of a line counts, so "# see install-macos-app.sh" does not make a
// shim, while a line that runs that script does.
bool RepoAudit::isShim(std::string_view installScript)
{
    std::size_t start = 0;
    while (start <= installScript.size()) {
        const auto end = std::min(installScript.find('\n', start), installScript.size());
        const auto line = installScript.substr(start, end - start);
        const auto code = line.substr(0, line.find('#'));
        if (code.find("install-macos-app.sh") != std::string_view::npos) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// A plain substring search over the whole script: unlike isShim, it also counts markers inside
// comments.
bool RepoAudit::buildsExtensions(std::string_view makeScript)
{
    static constexpr std::array<std::string_view, 4> markers = {"appex", "PlugIns", "LaunchServices/", "XPCServices"};
    return std::any_of(markers.begin(), markers.end(),
                       [&](std::string_view marker) { return makeScript.find(marker) != std::string_view::npos; });
}

// DEST="$DEST_ROOT/Foo.app" gives "Foo". A name holding a "$" does not match, so one built from a
// variable gives nullopt and is not compared.
std::optional<std::string> RepoAudit::hardcodedBundleName(std::string_view installScript)
{
    return PlatformKit::firstCaptureGroup(R"(DEST="\$(?:DEST_ROOT|INSTALL_ROOT)/([^"$]+)\.app")", installScript);
}

std::vector<HealthIssue> RepoAudit::audit(const RepoApp& app) const
{
    if (!app.installScript) {
        return {};
    }
    if (isShim(*app.installScript)) {
        if (app.makeScript && buildsExtensions(*app.makeScript)) {
            return {HealthIssue(HealthIssue::Kind::shimDropsExtension, HealthIssue::Severity::error, app.directory,
                                "make-app.sh 가 확장(.appex)·Helper 를 심는데 install-app.sh 는 공용 위임 shim 이다 — "
                                "공용 빌드는 확장을 안 만든다.",
                                "이 앱은 shim 금지 — 자체 make-app.sh 를 쓰는 커스텀 install-app.sh 를 유지한다.", false)};
        }
        return {};
    }
    if (!app.bundleName) {
        return {};
    }
    const auto installed = hardcodedBundleName(*app.installScript);
    // Without a literal name there is nothing to compare, so no divergence is claimed.
    if (!installed || *installed == *app.bundleName) {
        return {};
    }
    return {HealthIssue(HealthIssue::Kind::installScriptDivergence, HealthIssue::Severity::warning, app.directory,
                        "install-app.sh 가 '" + *installed + ".app' 으로 설치하는데 Info.plist 정본은 '"
                            + *app.bundleName + "' 다 — 구·신 번들이 공존하게 된다.",
                        "공용 scripts/install-macos-app.sh 로 위임하는 shim 으로 바꾼다(이름은 CFBundleName 이 정본).",
                        false)};
}

std::vector<HealthIssue> RepoAudit::audit(const std::vector<RepoApp>& apps) const
{
    // Sorting pointers leaves the caller's list untouched and avoids copying the script texts;
    // they stay valid because apps outlives this call.
    std::vector<const RepoApp*> ordered;
    for (const auto& app : apps) {
        ordered.push_back(&app);
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const RepoApp* a, const RepoApp* b) { return a->directory < b->directory; });
    std::vector<HealthIssue> issues;
    for (const auto* app : ordered) {
        auto one = audit(*app);
        issues.insert(issues.end(), one.begin(), one.end());
    }
    return issues;
}
