/*
 * Decides whether a path ends up in a guarded folder by following its symbolic links first and
 * comparing text afterwards. isProtected sends the path through resolving, which rebuilds it
 * component by component from the left, then looks at the first name below the home folder.
 * mayBlock tests the windowed flag first, so no link is read when it is false.
 */
#include "AppPathsKit/PrivacyReach.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/SymbolicLink.h"
#include "PlatformKit/WindowedApp.h"

#include <algorithm>
#include <vector>

using namespace AppPathsKit;

namespace {

// The platform's path components: "/" first for an absolute path, empty parts dropped.
std::vector<std::string> pathComponents(std::string_view path)
{
    std::vector<std::string> components;
    if (path.starts_with('/'))
        components.emplace_back("/");
    std::size_t start = 0;
    while (start <= path.size()) {
        // Capping at the path's length lets the last component do without a closing slash; start
        // then passes the end and the loop stops. "/a//b/" gives "/", "a", "b".
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start)
            components.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return components;
}

}  // namespace

bool PrivacyReach::isWindowedApp()
{
    return PlatformKit::isRunningAsWindowedApp();
}

std::string PrivacyReach::resolving(std::string_view path, int depth)
{
    std::string resolved;
    for (const std::string& component : pathComponents(path)) {
        std::string candidate = resolved.empty() ? component : PlatformKit::appendingPathComponent(resolved, component);
        // The count starts anew for each component; a link to a link is followed again, and a
        // cycle ends after depth steps with the candidate reached by then.
        for (int step = 0; step < depth; ++step) {
            const std::optional<std::string> destination = PlatformKit::symbolicLinkDestination(candidate);
            if (!destination)
                break;
            // A link /h/x/docs to ../Documents becomes /h/x/../Documents, which standardizing
            // turns into /h/Documents.
            candidate = destination->starts_with('/')
                            ? *destination
                            : PlatformKit::appendingPathComponent(PlatformKit::deletingLastPathComponent(candidate),
                                                                  *destination);
            candidate = PlatformKit::standardizedPath(candidate);
        }
        resolved = std::move(candidate);
    }
    return resolved;
}

bool PrivacyReach::isProtected(std::string_view path, std::string_view home)
{
    const std::string resolved = resolving(path, 8);
    // The closing slash keeps /h/ann2 from matching the home folder /h/ann.
    const std::string prefix = PlatformKit::standardizedPath(home) + "/";
    if (!resolved.starts_with(prefix))
        return false;
    const std::string_view rest = std::string_view(resolved).substr(prefix.size());
    // Without a further slash find gives npos and substr takes the whole rest, so the guarded
    // folder itself matches as well as what lies in it.
    const std::string_view first = rest.substr(0, rest.find('/'));
    return std::find(protectedHomeDirectories.begin(), protectedHomeDirectories.end(), first) !=
           protectedHomeDirectories.end();
}

bool PrivacyReach::mayBlock(std::string_view path, std::string_view home, bool windowed)
{
    return windowed && isProtected(path, home);
}

std::string PrivacyReach::explanation(std::string_view path)
{
    return PlatformKit::lastPathComponent(path) + " 는 보호 폴더(~/Documents 등) 아래라" +
           " 창에서 읽을 수 없다 \u2014 터미널 CLI 로는 보인다";
}
