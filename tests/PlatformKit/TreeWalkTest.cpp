/*
 * Checks walkTree on real folders: which entries reach the visitor, in what order, and how the
 * WalkStep it returns steers the walk. The visitors record paths into vectors that are compared
 * afterwards. The walk returns true even when the visitor stops it or a folder inside cannot be
 * listed, and false when the root is missing.
 */
#include "PlatformKit/TreeWalk.h"

#include "TempHome.h"
#include "UnlistableFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace PlatformKit;
using TestSupport::TempHome;

namespace {

struct Visit {
    std::string relative;
    bool isFolder = false;
    // Lets whole vectors of visits be compared in one EXPECT_EQ.
    bool operator==(const Visit&) const = default;
};

}  // namespace

TEST(TreeWalkTest, VisitsEveryEntryDepthFirstWithoutFollowingLinks)
{
    TempHome home;
    const std::string root = home.file("tree");
    TestSupport::writeTestFile(root + "/a/b/file.txt", "x");
    TestSupport::writeTestFile(root + "/skipped/inner.txt", "x");
    TestSupport::writeTestFile(root + "/elsewhere/hidden.txt", "x");
    // If the walk followed this link, a/link/hidden.txt would turn up among the visits.
    std::filesystem::create_directory_symlink(root + "/elsewhere", root + "/a/link");

    std::vector<Visit> visits;
    std::vector<std::string> order;
    EXPECT_TRUE(walkTree(root, [&](const std::string& path, bool isFolder) {
        // The extra 1 drops the slash after the root, so root + "/a/b" becomes "a/b".
        const std::string relative = path.substr(root.size() + 1);
        visits.push_back({relative, isFolder});
        order.push_back(relative);
        // The skipped folder is still reported itself; only inner.txt below it must stay out.
        return relative == "skipped" ? WalkStep::skipChildren : WalkStep::descend;
    }));
    // Siblings may come in any order, so the visits are sorted first; order keeps the sequence as
    // walked.
    std::sort(visits.begin(), visits.end(), [](const Visit& x, const Visit& y) { return x.relative < y.relative; });
    EXPECT_EQ(visits, (std::vector<Visit>{{"a", true},
                                          {"a/b", true},
                                          {"a/b/file.txt", false},
                                          {"a/link", false},
                                          {"elsewhere", true},
                                          {"elsewhere/hidden.txt", false},
                                          {"skipped", true}}));
    // Depth first: a folder's entries follow it directly.
    const auto at = [&](const std::string& name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
    // b holds a single file, so that file must come next whatever the order of siblings.
    EXPECT_EQ(at("a/b/file.txt"), at("a/b") + 1);

    int seen = 0;
    EXPECT_TRUE(walkTree(root, [&](const std::string&, bool) {
        ++seen;
        return WalkStep::stop;
    }));
    EXPECT_EQ(seen, 1);
    EXPECT_FALSE(walkTree(home.file("missing"), [](const std::string&, bool) { return WalkStep::descend; }));
}

TEST(TreeWalkTest, AFolderThatCannotBeListedIsSkippedAndTheWalkCarriesOn)
{
    TempHome home;
    TestSupport::UnlistableFolders unlistable(home.file("tree"));
    const std::string target = unlistable.makeListedAfterOne("pack", "", [](const std::string& path) {
        TestSupport::writeTestFile(path + "/found.txt", "x");
    });
    std::vector<std::string> visited;
    EXPECT_TRUE(walkTree(home.file("tree"), [&](const std::string& path, bool) {
        visited.push_back(path);
        return WalkStep::descend;
    }));
    EXPECT_NE(std::find(visited.begin(), visited.end(), target + "/found.txt"), visited.end());
    const auto unlistableSeen = std::count_if(visited.begin(), visited.end(), [](const std::string& path) {
        return path.find("/unlistable-") != std::string::npos;
    });
    EXPECT_EQ(unlistableSeen, 6) << "each is visited, none is entered, none ends the walk";
}
