/*
 * Builds small folder trees in a temporary home and checks how AppScan finds a monorepo root,
 * installed bundles and property-list values. The root tests build on each other: first what makes
 * a folder a root, then climbing to one from a start folder, then the order in which several start
 * folders are tried. Results are compared as exact strings, so expected paths are standardized
 * first. Environment variables and the current folder belong to the whole process, so the tests
 * set each one they depend on.
 */
#include "AppScanKit/AppScan.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/PropertyList.h"
#include "PlatformKit/UserDefaults.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace AppScanKit;

namespace fs = std::filesystem;

namespace {

// Makes a monorepo at the folder: apps/<package>/CMakeLists.txt.
std::string makeMonorepo(const std::string& folder, const std::string& package = "Tool")
{
    // Only the manifest's name matters for finding a root; the first test marks its packages with
    // empty files.
    TestSupport::writeTestFile(folder + "/apps/" + package + "/" + AppScan::packageManifestName, "project(x)\n");
    // Standardized so that callers can compare it directly with what climb and monorepoRoot
    // return.
    return PlatformKit::standardizedPath(folder);
}

void makeFolder(const std::string& path)
{
    fs::create_directories(path);
}

// Runs the test from another current folder and comes back.
class CurrentFolder final {
public:
    // The old folder is saved in the initializer list, before the body changes it.
    explicit CurrentFolder(const std::string& folder)
        : m_saved(fs::current_path())
    {
        // Throws if the folder does not exist, so callers create it first. The destructor does not
        // run then, which is right because nothing has changed yet.
        fs::current_path(folder);
    }
    // Nested guards end in reverse order, so each one goes back to the folder that was current
    // when it was made.
    ~CurrentFolder() { fs::current_path(m_saved); }
    // A copy would restore the folder a second time, at the end of its own life.
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    fs::path m_saved;
};

class AppScanTest : public testing::Test {
protected:
    std::string path(const std::string& relative) const { return PlatformKit::standardizedPath(home.file(relative)); }

    // Outlives the locals of a test body, so a CurrentFolder has already left the temporary tree
    // when this is destroyed.
    TestSupport::TempHome home;
};

}  // namespace

TEST_F(AppScanTest, MonorepoRootNeedsAVisiblePackageWithItsManifest)
{
    struct Case {
        const char* name;
        std::vector<std::string> files;  // relative to the candidate folder
        bool isRoot;
    };
    const std::vector<Case> cases = {
        {"no apps folder", {"src/CMakeLists.txt"}, false},
        {"apps is a file", {"apps"}, false},
        {"only hidden packages", {"apps/.Cache/CMakeLists.txt", "apps/.git/x"}, false},
        {"packages without manifest", {"apps/Tool/README.md", "apps/Other/main.cpp"}, false},
        {"manifest in the wrong place", {"apps/CMakeLists.txt", "CMakeLists.txt"}, false},
        {"one package is enough", {"apps/Empty/README.md", "apps/.hidden/CMakeLists.txt", "apps/Tool/CMakeLists.txt"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row's index, taken from its address in the vector, gives each case its own folder,
        // so files of one case cannot turn another into a root. This needs c to be a reference and
        // not a copy.
        const std::string folder = home.file(std::string("case-") + std::to_string(&c - cases.data()));
        makeFolder(folder);
        for (const std::string& file : c.files) {
            TestSupport::writeTestFile(folder + "/" + file, "");
        }
        EXPECT_EQ(AppScan::isMonorepoRoot(folder), c.isRoot);
    }

    // Any kind of file-system object named like the manifest marks the package.
    makeFolder(home.file("dir-manifest/apps/Tool/CMakeLists.txt"));
    EXPECT_TRUE(AppScan::isMonorepoRoot(home.file("dir-manifest")));
}

// The start itself is the first of twelve tries. From level 11 the twelfth try is the root; from
// level 12 it is l1, one folder short, so nothing is found.
TEST_F(AppScanTest, ClimbTriesTheStartAndElevenAncestors)
{
    const std::string root = makeMonorepo(home.file("mono"));
    std::string start = root;
    for (int level = 1; level <= 12; ++level) {
        // Each round goes one folder deeper below the same root, so start is at depth level when
        // climb runs.
        start += "/l" + std::to_string(level);
        makeFolder(start);
        SCOPED_TRACE(level);
        if (level <= 11) {
            EXPECT_EQ(AppScan::climb(start), root);
        } else {
            EXPECT_EQ(AppScan::climb(start), std::nullopt);
        }
    }
    EXPECT_EQ(AppScan::climb(root), root);
    EXPECT_EQ(AppScan::climb(root + "/apps/Tool/"), root);
    // Dot segments and trailing slashes are resolved and do not use up tries as folders of their
    // own.
    EXPECT_EQ(AppScan::climb(root + "/l1/../l1/l2/./"), root);

    // Relative paths climb from the current folder; the top of the file system ends the climb.
    const CurrentFolder inside(root + "/l1/l2");
    // From root/l1/l2 this starts at root/l1/l2/l3/l4, four levels below the root; the empty path
    // starts at the current folder itself.
    EXPECT_EQ(AppScan::climb("l3/l4"), root);
    EXPECT_EQ(AppScan::climb(""), root);
    EXPECT_EQ(AppScan::climb("/"), std::nullopt);
}

TEST_F(AppScanTest, MonorepoRootTriesCandidatesInOrder)
{
    // One monorepo per candidate; the candidates before the expected winner point at a
    // folder that climbs to nothing.
    const std::string nowhere = path("nowhere");
    makeFolder(nowhere);
    // Listed in the expected search order. An index here is also the index into roots and the
    // argument of pick, so a new candidate has to be added at the same position in all three.
    const std::vector<std::string> names = {"start",     "mono",     "monoRoot",  "cwd",
                                            "sourceRoot", "defaults", "plistRepo", "plistSource"};
    std::vector<std::string> roots;
    for (const std::string& name : names) {
        roots.push_back(makeMonorepo(home.file("roots/" + name)));
    }
    const std::string bundle = home.file("Dorvale.app");
    PlatformKit::UserDefaults defaults("net.kelvane.dorvale.test", home.file("Preferences"));

    // Runs one round more than there are candidates; in that last round every candidate leads
    // nowhere and the fallback folder must win.
    for (std::size_t winner = 0; winner <= roots.size(); ++winner) {
        SCOPED_TRACE(winner < names.size() ? names[winner] : "fallback");
        // For winner 2, candidates 0 and 1 give nowhere while 2 and all later ones give their own
        // roots. A later candidate tried too early would therefore return the wrong root, and not
        // just nothing.
        auto pick = [&](std::size_t index) { return index < winner ? nowhere : roots[index]; };
        home.setEnv("TARKO_APP_MONO", pick(1));
        home.setEnv("TARKO_APP_MONO_ROOT", pick(2));
        // Lives for one round only, so the next round starts from the original folder again.
        const CurrentFolder current(pick(3));
        home.setEnv("TA_SOURCE_ROOT", pick(4));
        defaults.set(AppScan::repoRootDefaultsKey, pick(5));
        PlatformKit::writePropertyList(bundle + "/Contents/Info.plist",
                                       {{"RepoRoot", pick(6)}, {"TASourceDirectory", pick(7)}});
        const std::string fallback = home.file(AppScan::fallbackMonorepoFolder);
        // Created only for the last round; until then the fallback folder does not exist.
        if (winner == roots.size()) {
            makeMonorepo(fallback);
        }

        const std::optional<std::string> expected =
            winner < roots.size() ? std::optional(roots[winner]) : std::optional(PlatformKit::standardizedPath(fallback));
        EXPECT_EQ(AppScan::monorepoRoot(pick(0), defaults, bundle), expected);
    }
}

TEST_F(AppScanTest, MonorepoRootSkipsEmptyVariablesAndUsesTheRememberedRoot)
{
    const std::string nowhere = path("nowhere");
    makeFolder(nowhere);
    // Keeps the current folder, itself a candidate, from supplying a root in the first half of the
    // test.
    const CurrentFolder current(nowhere);
    const std::string fromVariable = makeMonorepo(home.file("variable"));
    const std::string remembered = makeMonorepo(home.file("remembered"));
    PlatformKit::UserDefaults defaults("net.kelvane.dorvale.test", home.file("Preferences"));
    home.setEnv("TARKO_APP_MONO", std::nullopt);
    home.setEnv("TARKO_APP_MONO_ROOT", std::nullopt);
    home.setEnv("TA_SOURCE_ROOT", std::nullopt);

    // With no start, variables, remembered root or bundle, and a current folder that climbs to
    // nothing, there is no root and also no fallback folder in this home.
    EXPECT_EQ(AppScan::monorepoRoot(std::nullopt, defaults, std::nullopt), std::nullopt);

    AppScan::setMonorepoRoot(remembered, defaults);
    EXPECT_EQ(defaults.string(AppScan::repoRootDefaultsKey), remembered);
    EXPECT_EQ(AppScan::monorepoRoot(std::nullopt, defaults, std::nullopt), remembered);

    // An empty variable is no candidate: were it one, it would climb from the current folder.
    const std::string inCwd = makeMonorepo(home.file("cwd-root"));
    // From here on the current folder is a root too, so an empty variable taken as a path would
    // give inCwd.
    const CurrentFolder inside(inCwd);
    home.setEnv("TARKO_APP_MONO", "");
    home.setEnv("TARKO_APP_MONO_ROOT", fromVariable);
    // The second variable is still tried after the empty first one, and it comes before both the
    // current folder and the remembered root.
    EXPECT_EQ(AppScan::monorepoRoot(std::nullopt, defaults, std::nullopt), fromVariable);

    // A bundle without the keys, or with non-string values, adds nothing.
    const std::string bundle = home.file("Plain.app");
    PlatformKit::writePropertyList(bundle + "/Contents/Info.plist", {{"RepoRoot", 7}});
    home.setEnv("TARKO_APP_MONO_ROOT", std::nullopt);
    // The variables are now empty or unset, so the current folder wins; it is tried before the
    // remembered root, which is still set.
    EXPECT_EQ(AppScan::monorepoRoot(std::nullopt, defaults, bundle), inCwd);
}

// The order here is the explicit root, TARKO_APP_MONO_ROOT, the current folder, then
// TARKO_APP_MONO, whereas monorepoRoot tries TARKO_APP_MONO before the other two. The current
// folder and the environment come in as arguments, so most cases need no change to the process.
TEST_F(AppScanTest, ShipRootUsesItsOwnShorterOrder)
{
    const std::string explicitRoot = makeMonorepo(home.file("explicit"));
    const std::string monoRoot = makeMonorepo(home.file("mono-root"));
    const std::string mono = makeMonorepo(home.file("mono"));
    const std::string cwdRoot = makeMonorepo(home.file("cwd"));
    const std::string nowhere = path("nowhere");
    makeFolder(nowhere);
    const PlatformKit::EnvironmentMap both = {{"TARKO_APP_MONO", mono}, {"TARKO_APP_MONO_ROOT", monoRoot}};

    EXPECT_EQ(AppScan::monorepoRootForShip(explicitRoot, cwdRoot, both), explicitRoot);
    EXPECT_EQ(AppScan::monorepoRootForShip(std::string(), cwdRoot, both), monoRoot) << "empty explicit root";
    EXPECT_EQ(AppScan::monorepoRootForShip(std::nullopt, cwdRoot, both), monoRoot);
    // The current folder beats TARKO_APP_MONO; the next check gives it a folder without a root,
    // and only then is the variable's turn.
    EXPECT_EQ(AppScan::monorepoRootForShip(std::nullopt, cwdRoot, {{"TARKO_APP_MONO", mono}}), cwdRoot);
    EXPECT_EQ(AppScan::monorepoRootForShip(std::nullopt, nowhere, {{"TARKO_APP_MONO", mono}}), mono);
    EXPECT_EQ(AppScan::monorepoRootForShip(std::nullopt, nowhere, {{"TARKO_APP_MONO_ROOT", ""}, {"TARKO_APP_MONO", ""}}),
              std::nullopt);
    // The process's own environment plays no part.
    home.setEnv("TARKO_APP_MONO_ROOT", monoRoot);
    EXPECT_EQ(AppScan::monorepoRootForShip(std::nullopt, nowhere, {}), std::nullopt);
}

TEST_F(AppScanTest, InstalledBundlesAreFoundUpToTwoLevelsBelowEachRoot)
{
    const std::string system = path("system");
    const std::string user = path("user");
    for (const char* bundle : {
             "system/Tool.app/Contents/MacOS/Tool",           // found: in the root
             "system/Fleet/Tool.app/Contents/Info.plist",      // found: one level below
             "system/Fleet/Team/Tool.app/Contents/Info.plist", // found: two levels below
             "system/Fleet/Team/Deep/Tool.app/x",              // too deep
             "system/Host.app/Contents/Tool.app/x",            // inside another bundle
             "system/.hidden/Tool.app/x",                      // hidden folder
             "system/Old.retired-2024/Tool.app/x",             // retired
             "system/Old_retired_/Tool.app/x",                 // retired, older naming
             "user/Helper.app/Contents/Info.plist",            // found: second name
             "user/Tool.app/Contents/Info.plist",              // found: second root
         }) {
        // Writing a file inside a bundle also creates the bundle's folder, and the folder is what
        // the search looks for.
        TestSupport::writeTestFile(home.file(bundle), "");
    }
    // Has a wanted name at an allowed depth, but must be left out because it is not a folder.
    TestSupport::writeTestFile(home.file("user/Fleet/Helper.app"), "a file, not a bundle");

    const std::vector<std::string> roots = {system, user};
    // Tool is asked for twice but each bundle appears once. Results go root by root, in system
    // from the shallowest to the deepest, and in user by the order of the names: Tool comes before
    // Helper although it sorts after it.
    EXPECT_EQ(AppScan::installedBundleCandidates(std::vector<std::string>{"Tool", "Helper", "Tool"}, roots),
              (std::vector<std::string>{system + "/Tool.app", system + "/Fleet/Tool.app",
                                        system + "/Fleet/Team/Tool.app", user + "/Tool.app",
                                        user + "/Helper.app"}));
    EXPECT_EQ(AppScan::installedBundlePath("Helper", roots), user + "/Helper.app");
    EXPECT_EQ(AppScan::installedBundlePath("Missing", roots), std::nullopt);
    // A root that does not exist gives an empty list and no error.
    EXPECT_EQ(AppScan::installedBundleCandidates("Tool", {home.file("no-such-root")}), std::vector<std::string>{});

    // Roots that standardize to the same folder give each bundle once.
    EXPECT_EQ(AppScan::installedBundleCandidates("Helper", {user, home.file("user/./"), home.file("system/../user")}),
              std::vector<std::string>{user + "/Helper.app"});
}

TEST_F(AppScanTest, InstallSearchRootsAreTheSystemAndTheUserApplications)
{
    // The user's folder is expected below the temporary home, so the lookup must follow the home
    // that TempHome provides.
    EXPECT_EQ(AppScan::installSearchRoots(), (std::vector<std::string>{"/Applications", home.file("Applications")}));
}

TEST_F(AppScanTest, ReadsTopLevelDictionariesAndStringValuesOfPropertyLists)
{
    const std::string xml = home.file("xml/Info.plist");
    PlatformKit::writePropertyList(xml, {{"RepoRoot", "/src/mono"}, {"CFBundleVersion", 1700000000}},
                                   PlatformKit::PropertyListFormat::xml);
    const std::string binary = home.file("binary/Info.plist");
    PlatformKit::writePropertyList(binary, {{"TASourceDirectory", "/src/mono/apps/Tool"}},
                                   PlatformKit::PropertyListFormat::binary);
    const std::string array = home.file("array.plist");
    // A valid list whose top level is an array. It holds the text RepoRoot, but as an element and
    // not as a key.
    PlatformKit::writePropertyList(array, nlohmann::json::array({"RepoRoot"}));
    const std::string malformed = home.file("malformed.plist");
    // Cut off right after the key, so it cannot be parsed.
    TestSupport::writeTestFile(malformed, "<?xml version=\"1.0\"?><plist><dict><key>RepoRoot</key>");

    EXPECT_EQ(AppScan::string("RepoRoot", xml), "/src/mono");
    EXPECT_EQ(AppScan::string("CFBundleVersion", xml), std::nullopt) << "a number is no string";
    EXPECT_EQ(AppScan::string("Missing", xml), std::nullopt);
    EXPECT_EQ(AppScan::string("TASourceDirectory", binary), "/src/mono/apps/Tool");
    // Fatal on failure, because the next line dereferences the optional.
    ASSERT_TRUE(AppScan::infoPlist(xml).has_value());
    // The number stays in the dictionary; only the string lookup turns it away.
    EXPECT_EQ(AppScan::infoPlist(xml)->size(), 2U);
    // A wrong top-level type, broken text and a missing file all end in an empty result and not in
    // an exception.
    for (const std::string& bad : {array, malformed, home.file("missing.plist")}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(AppScan::infoPlist(bad), std::nullopt);
        EXPECT_EQ(AppScan::string("RepoRoot", bad), std::nullopt);
    }
}
