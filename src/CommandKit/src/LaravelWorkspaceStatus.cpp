/*
 * Finds the Laravel apps directly below one folder and reports them as JSON or as lines of text.
 * Both reports use the default folder when none is given and take their apps from the same scan,
 * which runs anew on each call.
 */
#include "CommandKit/LaravelWorkspaceStatus.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/SymbolicLink.h"

#include <algorithm>

using namespace CommandKit;

std::string LaravelWorkspaceStatus::defaultAppsDir(const std::optional<std::string>& home)
{
    // The two parts are joined as they are, with no separator added here.
    return home.value_or(PlatformKit::homeDirectory()) + defaultAppsRelativePath;
}

std::vector<std::string> LaravelWorkspaceStatus::laravelApps(const std::string& appsDir)
{
    if (!PlatformKit::pathExists(appsDir))
        return {};
    std::vector<std::string> apps;
    // A folder that cannot be listed gives an empty result, just like a missing one.
    for (const std::string& entry : PlatformKit::directoryEntries(appsDir).value_or(std::vector<std::string>{})) {
        // Having an entry called artisan is the whole test; deeper folders are not searched.
        if (PlatformKit::pathExists(appsDir + "/" + entry + "/artisan"))
            apps.push_back(entry);
    }
    // Sorted so that the result does not depend on the order of the directory listing.
    std::sort(apps.begin(), apps.end());
    return apps;
}

PlatformKit::JsonValue LaravelWorkspaceStatus::payload(const std::optional<std::string>& appsDir)
{
    const std::string folder = appsDir.value_or(defaultAppsDir());
    const std::vector<std::string> apps = laravelApps(folder);
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    object["appsDir"] = folder;
    // Lets a reader tell a missing folder from one without apps, since both give a count of 0.
    object["appsDirExists"] = PlatformKit::pathExists(folder);
    object["laravelApps"] = apps.size();
    object["apps"] = apps;
    return object;
}

std::vector<std::string> LaravelWorkspaceStatus::lines(const std::optional<std::string>& appsDir,
                                                       const std::string& hint)
{
    const std::string folder = appsDir.value_or(defaultAppsDir());
    if (!PlatformKit::pathExists(folder))
        return {"apps 디렉터리 없음: " + folder, "경로를 직접 주면 된다: " + hint};
    const std::size_t count = laravelApps(folder).size();
    std::string countLine = "Laravel 앱 " + std::to_string(count) + "개";
    if (count == 0)
        countLine += "  (artisan 을 가진 디렉터리 없음)";
    return {"apps: " + folder, countLine, "분석: " + hint};
}
