/*
 * Locates two things on disk: the root folder of a monorepo and the installed application bundles.
 * A root lookup gathers candidate folders in order of precedence, then climbs from each towards
 * the filesystem root until a folder passes the monorepo test, and the first hit wins. A bundle
 * lookup checks each search root and two levels of folders below it, so the order of roots,
 * folders and names decides which bundle comes first. Nothing is cached between calls; a root that
 * is set goes into the user defaults and comes back as one candidate among several.
 */
#include "AppScanKit/AppScan.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/PropertyList.h"

#include <filesystem>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>

using namespace AppScanKit;

namespace fs = std::filesystem;

// The entries of a folder in listing order; empty when it cannot be listed.
static std::vector<std::string> entryNames(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    // The error_code overloads keep an unreadable folder from throwing. A failure part-way ends
    // the loop, and the names read so far are returned.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        names.push_back(it->path().filename().string());
    }
    return names;
}

// The path made absolute against the current folder, with "." and ".." resolved by name and
// no trailing slash, as a file URL's path would be.
static std::string absoluteFolder(const std::string& path)
{
    fs::path result(path);
    if (!result.is_absolute()) {
        std::error_code error;
        const fs::path current = fs::current_path(error);
        // Without a readable current folder the path stays relative, and the climb then ends once
        // its parents run out.
        if (!error) {
            result = current / result;
        }
    }
    result = result.lexically_normal();
    // Normalizing keeps a trailing slash as an empty last name: "/a/b/" becomes "/a/b" here, while
    // "/" has no relative part and stays. An empty input has become the current folder plus a
    // slash, so it ends up as the current folder.
    if (result.has_relative_path() && result.filename().empty()) {
        result = result.parent_path();
    }
    return result.string();
}

// Turns an empty string into an absent one. Otherwise a variable set to nothing would resolve to
// the current folder and be tried at that variable's precedence.
static std::optional<std::string> nonEmpty(std::optional<std::string> value)
{
    if (value && value->empty()) {
        return std::nullopt;
    }
    return value;
}

static std::optional<std::string> environmentCandidate(const PlatformKit::EnvironmentMap& environment,
                                                       const std::string& name)
{
    const auto found = environment.find(name);
    if (found == environment.end()) {
        return std::nullopt;
    }
    return nonEmpty(found->second);
}

// The list order is the precedence. A candidate with no monorepo at or above it is passed over and
// does not end the search.
static std::optional<std::string> firstClimb(const std::vector<std::string>& candidates)
{
    for (const std::string& candidate : candidates) {
        if (auto root = AppScan::climb(candidate)) {
            return root;
        }
    }
    return std::nullopt;
}

// Argument 0 as the program was started; "." when there is none.
static std::string programFolder()
{
    const std::string argument0 = PlatformKit::processFirstArgument();
    return argument0.empty() ? "." : PlatformKit::deletingLastPathComponent(argument0);
}

// An "apps" folder alone is not enough: at least one of its visible entries must hold the package
// manifest. This keeps a climb from stopping at an unrelated folder that happens to contain
// "apps".
bool AppScan::isMonorepoRoot(const std::string& folder)
{
    const std::string apps = PlatformKit::appendingPathComponent(folder, "apps");
    if (!PlatformKit::isDirectory(apps)) {
        return false;
    }
    for (const std::string& name : entryNames(apps)) {
        if (name.starts_with('.')) {
            continue;
        }
        const std::string package = PlatformKit::appendingPathComponent(apps, name);
        if (PlatformKit::fileExists(PlatformKit::appendingPathComponent(package, packageManifestName))) {
            return true;
        }
    }
    return false;
}

// Tests the starting folder itself, then each parent, for at most climbLimit folders, so the
// nearest root wins. From "/r/apps/x" it tries "/r/apps/x", "/r/apps" and then "/r".
std::optional<std::string> AppScan::climb(const std::string& from)
{
    std::string current = absoluteFolder(from);
    for (int round = 0; round < climbLimit; ++round) {
        if (isMonorepoRoot(current)) {
            return current;
        }
        std::string parent = fs::path(current).parent_path().string();
        // "/" is its own parent, and a relative path ends in an empty one; either way there is
        // nothing left to climb.
        if (parent == current || parent.empty()) {
            return std::nullopt;
        }
        current = std::move(parent);
    }
    return std::nullopt;
}

// The order of the additions below is the whole precedence policy, because climbing starts only
// after the list is complete. An empty `start` is not dropped: it resolves to the current folder.
std::optional<std::string> AppScan::monorepoRoot(const std::optional<std::string>& start,
                                                 const PlatformKit::UserDefaults& defaults,
                                                 const std::optional<std::string>& bundlePath)
{
    std::vector<std::string> candidates;
    auto offer = [&candidates](const std::optional<std::string>& candidate) {
        if (candidate) {
            candidates.push_back(*candidate);
        }
    };
    offer(start);
    offer(nonEmpty(PlatformKit::environmentValue("TARKO_APP_MONO")));
    offer(nonEmpty(PlatformKit::environmentValue("TARKO_APP_MONO_ROOT")));
    std::error_code error;
    if (const fs::path current = fs::current_path(error); !error) {
        candidates.push_back(current.string());
    }
    offer(nonEmpty(PlatformKit::environmentValue("TA_SOURCE_ROOT")));
    offer(defaults.string(repoRootDefaultsKey));
    if (bundlePath) {
        const std::string plist = PlatformKit::appendingPathComponent(*bundlePath, "Contents/Info.plist");
        if (const std::optional<nlohmann::json> info = infoPlist(plist)) {
            // Both keys can contribute, "RepoRoot" ahead of "TASourceDirectory"; a value that is
            // not a string is skipped.
            for (const char* key : {"RepoRoot", "TASourceDirectory"}) {
                if (const auto value = info->find(key); value != info->end() && value->is_string()) {
                    candidates.push_back(value->get<std::string>());
                }
            }
        }
    }
    candidates.push_back(programFolder());
    candidates.push_back(PlatformKit::appendingPathComponent(PlatformKit::homeDirectory(), fallbackMonorepoFolder));
    return firstClimb(candidates);
}

// Uses the folder and environment the caller passes instead of reading the process's own, and
// consults neither defaults nor bundle. `cwd` ranks below TARKO_APP_MONO_ROOT but above
// TARKO_APP_MONO. A relative candidate is still resolved against the process's current folder.
std::optional<std::string> AppScan::monorepoRootForShip(const std::optional<std::string>& explicitRoot,
                                                        const std::string& cwd,
                                                        const PlatformKit::EnvironmentMap& environment)
{
    std::vector<std::string> candidates;
    if (const auto root = nonEmpty(explicitRoot)) {
        candidates.push_back(*root);
    }
    if (const auto root = environmentCandidate(environment, "TARKO_APP_MONO_ROOT")) {
        candidates.push_back(*root);
    }
    candidates.push_back(cwd);
    if (const auto root = environmentCandidate(environment, "TARKO_APP_MONO")) {
        candidates.push_back(*root);
    }
    return firstClimb(candidates);
}

// The path is stored unchecked. monorepoRoot climbs from it, so a folder inside the monorepo works
// too, but the start folder, the environment variables and the current folder are tried earlier.
void AppScan::setMonorepoRoot(const std::string& path, PlatformKit::UserDefaults& defaults)
{
    defaults.set(repoRootDefaultsKey, path);
}

std::vector<std::string> AppScan::installSearchRoots()
{
    return {"/Applications", PlatformKit::appendingPathComponent(PlatformKit::homeDirectory(), "Applications")};
}

namespace {

// A folder below a root that the bundle search looks into: no bundle, hidden or retired one.
bool isSearchedName(std::string_view entry)
{
    // The retired markers count anywhere in the name, not just at its end. The disk scan and
    // isSearchedFolder share this test, which keeps their answers in step.
    return !entry.ends_with(".app") && entry.find(AppScan::retiredMarker) == std::string_view::npos
        && entry.find(AppScan::legacyRetiredMarker) == std::string_view::npos && !entry.starts_with('.');
}

// Collects bundle paths in search order, each once after standardization.
class BundleCollector final {
public:
    explicit BundleCollector(const std::vector<std::string>& names)
        : m_names(names)
    {
    }

    // Bundles in one folder are added in the order of the names. A bundle must be a directory, so
    // a plain file called "X.app" is ignored.
    void checkFolder(const std::string& folder)
    {
        for (const std::string& name : m_names) {
            const std::string bundle = PlatformKit::appendingPathComponent(folder, name + ".app");
            if (!PlatformKit::isDirectory(bundle)) {
                continue;
            }
            std::string standardized = PlatformKit::standardizedPath(bundle);
            // The set decides whether the path is new, the vector keeps the order; roots that
            // standardize to the same folder therefore yield one entry.
            if (m_seen.insert(standardized).second) {
                m_results.push_back(std::move(standardized));
            }
        }
    }

    // `depth` is the number of levels still allowed. Starting with 2, root/A and root/A/B are
    // checked but root/A/B/C is not. A folder's own bundles come before those of its subfolders.
    void scanChildren(const std::string& folder, int depth)
    {
        if (depth == 0) {
            return;
        }
        for (const std::string& entry : entryNames(folder)) {
            if (!isSearchedName(entry)) {
                continue;
            }
            const std::string child = PlatformKit::appendingPathComponent(folder, entry);
            if (PlatformKit::isDirectory(child)) {
                checkFolder(child);
                scanChildren(child, depth - 1);
            }
        }
    }

    // Moves the results out, so it belongs at the end of a collection.
    [[nodiscard]] std::vector<std::string> take() { return std::move(m_results); }

private:
    // A reference, not a copy: the caller's list must outlive the collector.
    const std::vector<std::string>& m_names;
    std::set<std::string> m_seen;
    std::vector<std::string> m_results;
};

}  // namespace

// Folder order outranks name order: for the names A and B, root/B.app comes before root/sub/A.app.
// Everything under an earlier root precedes what only a later root holds.
std::vector<std::string> AppScan::installedBundleCandidates(const std::vector<std::string>& bundleNames,
                                                            const std::vector<std::string>& roots)
{
    BundleCollector collector(bundleNames);
    for (const std::string& root : roots) {
        collector.checkFolder(root);
        collector.scanChildren(root, 2);
    }
    return collector.take();
}

// Tells from the path alone whether the bundle search would look into the folder, without listing
// anything. Its depth limit and name test must match those of the scan.
bool AppScan::isSearchedFolder(const std::string& folder, const std::vector<std::string>& roots)
{
    const std::string path = PlatformKit::standardizedPath(folder);
    for (const std::string& root : roots) {
        const std::string top = PlatformKit::standardizedPath(root);
        if (path == top) {
            return true;
        }
        // The added slash stops "/Applications2" from passing as a folder below "/Applications";
        // "/" already ends in one.
        if (top.empty() || !path.starts_with(top == "/" ? top : top + "/")) {
            continue;
        }
        std::string_view rest = std::string_view(path).substr(top == "/" ? 1 : top.size() + 1);
        int depth = 0;
        bool searched = true;
        while (searched && !rest.empty()) {
            const std::size_t slash = rest.find('/');
            // Each path component uses up one level before its name is tested. Below
            // "/Applications", "Tools/Beta" reaches depth 2 and passes, while "A/B/C" fails at its
            // third component.
            searched = ++depth <= 2 && isSearchedName(rest.substr(0, slash));
            rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        }
        if (searched) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> AppScan::installedBundleCandidates(const std::string& bundleName,
                                                            const std::vector<std::string>& roots)
{
    // Naming the vector type selects the list overload; passing the plain string would call this
    // function again.
    return installedBundleCandidates(std::vector<std::string>{bundleName}, roots);
}

std::optional<std::string> AppScan::installedBundlePath(const std::vector<std::string>& bundleNames,
                                                        const std::vector<std::string>& roots)
{
    std::vector<std::string> candidates = installedBundleCandidates(bundleNames, roots);
    if (candidates.empty()) {
        return std::nullopt;
    }
    return std::move(candidates.front());
}

std::optional<std::string> AppScan::installedBundlePath(const std::string& bundleName,
                                                        const std::vector<std::string>& roots)
{
    return installedBundlePath(std::vector<std::string>{bundleName}, roots);
}

// A property list whose top level is not a dictionary counts as absent, so callers can look up
// keys directly.
std::optional<nlohmann::json> AppScan::infoPlist(const std::string& path)
{
    std::optional<nlohmann::json> value = PlatformKit::readPropertyList(path);
    if (!value || !value->is_object()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::string> AppScan::string(const std::string& key, const std::string& fromInfoPlistAt)
{
    const std::optional<nlohmann::json> info = infoPlist(fromInfoPlistAt);
    if (!info) {
        return std::nullopt;
    }
    const auto value = info->find(key);
    // The type check comes before the conversion because get<std::string>() throws on another
    // type; a number is reported as absent, not turned into text.
    if (value == info->end() || !value->is_string()) {
        return std::nullopt;
    }
    return value->get<std::string>();
}
