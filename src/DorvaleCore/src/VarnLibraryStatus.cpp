/*
 * Sums up a list of library applications as counts, a text line and JSON. The counts are worked
 * out from apps on each call, so they cannot fall out of step with the list, at the cost of one
 * pass per count.
 */
#include "DorvaleCore/VarnLibraryStatus.h"

#include "PlatformKit/JsonDecoder.h"

#include <algorithm>

using namespace DorvaleCore;

namespace {

// flag points to a bool member, which lets one function serve all six counts; an empty list gives
// 0.
std::size_t countWhere(const std::vector<VarnLibraryApp>& apps, bool VarnLibraryApp::*flag)
{
    return static_cast<std::size_t>(
        std::count_if(apps.begin(), apps.end(), [flag](const VarnLibraryApp& app) { return app.*flag; }));
}

}  // namespace

std::size_t VarnLibraryStatus::installedCount() const { return countWhere(apps, &VarnLibraryApp::installed); }
std::size_t VarnLibraryStatus::entitledCount() const { return countWhere(apps, &VarnLibraryApp::entitled); }
// Counts the stored updateAvailable flag, which make can set against the other two, so it need not
// agree with versionUpdateCount or sourceStaleCount.
std::size_t VarnLibraryStatus::updateCount() const { return countWhere(apps, &VarnLibraryApp::updateAvailable); }
std::size_t VarnLibraryStatus::versionUpdateCount() const { return countWhere(apps, &VarnLibraryApp::versionUpdate); }
std::size_t VarnLibraryStatus::sourceStaleCount() const { return countWhere(apps, &VarnLibraryApp::sourceStale); }
std::size_t VarnLibraryStatus::installableCount() const { return countWhere(apps, &VarnLibraryApp::installable); }

// With 3 of 5 apps installed the line starts "apps installed=3/5". An app with both flags set is
// counted under versionUpdates and again under sourceStale.
std::string VarnLibraryStatus::summaryLine() const
{
    return "apps installed=" + std::to_string(installedCount()) + "/" + std::to_string(apps.size()) +
           " installable=" + std::to_string(installableCount()) +
           " versionUpdates=" + std::to_string(versionUpdateCount()) +
           " sourceStale=" + std::to_string(sourceStaleCount());
}

PlatformKit::JsonValue VarnLibraryStatus::toJson() const
{
    PlatformKit::JsonValue json = PlatformKit::JsonValue::object();
    PlatformKit::JsonValue list = PlatformKit::JsonValue::array();
    for (const VarnLibraryApp& app : apps) {
        list.push_back(app.toJson());
    }
    json["apps"] = std::move(list);
    json["catalogSource"] = catalogSource;
    if (repoRoot) {
        json["repoRoot"] = *repoRoot;
    }
    json["installedCount"] = installedCount();
    json["entitledCount"] = entitledCount();
    json["updateCount"] = updateCount();
    json["versionUpdateCount"] = versionUpdateCount();
    json["sourceStaleCount"] = sourceStaleCount();
    json["installableCount"] = installableCount();
    return json;
}

// The counts that toJson writes are not read back, since they follow from apps. A missing
// catalogSource becomes "local-shell".
VarnLibraryStatus VarnLibraryStatus::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    decoder.requireObject();
    return VarnLibraryStatus{
        .apps = decoder.requiredArray("apps", VarnLibraryApp::fromJson),
        .catalogSource = decoder.optionalString("catalogSource").value_or("local-shell"),
        .repoRoot = decoder.optionalString("repoRoot"),
    };
}
