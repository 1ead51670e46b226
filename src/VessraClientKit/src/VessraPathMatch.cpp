/*
 * Produces the spellings under which one executable may be known, so that paths can be compared by
 * plain text. normalize() makes a path absolute and standardized. candidates() starts from that
 * form, adds the form with symbolic links resolved if it differs, and then adds the enclosing
 * ".app" bundle of each.
 */
#include "VessraClientKit/VessraPathMatch.h"

#include "PlatformKit/FileSystem.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

using namespace VessraClientKit;

namespace {

bool isBundleName(const std::string& component)
{
    // The extension is what follows the last dot of a name that does not start with it.
    const std::size_t dot = component.rfind('.');
    // Case matters and the last extension decides: "Tool.app" matches, "Tool.app.bak" and ".app"
    // do not. For a name ending in a dot, dot + 1 equals the length, which compare() allows.
    return dot != std::string::npos && dot > 0 && component.compare(dot + 1, std::string::npos, "app") == 0;
}

// The nearest path, from `path` upwards, whose last component is a ".app" bundle.
std::optional<std::string> enclosingBundle(std::string path)
{
    // "/Apps/Tool.app/Contents/MacOS/tool" climbs to "/Apps/Tool.app". With nested bundles the
    // innermost wins. The root and the empty path end the climb.
    while (!path.empty() && path != "/") {
        if (isBundleName(PlatformKit::lastPathComponent(path))) {
            return path;
        }
        path = PlatformKit::deletingLastPathComponent(path);
    }
    return std::nullopt;
}

}  // namespace

std::string VessraPathMatch::normalize(std::string_view path)
{
    std::string absolute(path);
    if (!absolute.starts_with('/')) {
        std::error_code error;
        const std::filesystem::path current = std::filesystem::current_path(error);
        // If the working directory cannot be read, a relative path is taken from the root, so the
        // result is still absolute.
        absolute = PlatformKit::appendingPathComponent(error ? std::string("/") : current.string(), absolute);
    }
    return PlatformKit::standardizedPath(absolute);
}

std::vector<std::string> VessraPathMatch::candidates(std::string_view path)
{
    const std::string standardized = normalize(path);
    std::vector<std::string> base{standardized};

    std::error_code error;
    // The weak form accepts a path whose tail does not exist. On any other error only the resolved
    // spelling is left out.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(standardized, error);
    if (!error) {
        const std::string resolvedPath = normalize(resolved.string());
        if (resolvedPath != standardized) {
            base.push_back(resolvedPath);
        }
    }

    // Bundles are appended to a copy, because growing the vector being looped over would
    // invalidate the loop.
    std::vector<std::string> all = base;
    for (const std::string& entry : base) {
        if (std::optional<std::string> bundle = enclosingBundle(entry)) {
            all.push_back(normalize(*bundle));
        }
    }
    // unique() removes only neighbouring duplicates, so sorting must come first. The order of the
    // result is therefore alphabetical and says nothing about preference.
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}
