/*
 * Runs the lineage resolver against a temporary git repository and a temporary home folder,
 * checking both the answer and the cache file left behind. The fixture builds two diverging
 * branches, so the expected merge flags and behind counts can be read off its history. Some tests
 * pass a path that does not exist, or a fake tool, as the git program; this shows whether an
 * answer came from the cache or from a run. Fixture tests use a fixed time, so the age of a cache
 * entry is plain arithmetic.
 */
#include "FreshnessKit/InstallStampLineageResolver.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Json.h"

#include "GitRepo.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace FreshnessKit;
using InstallStampFreshness::Lineage;
using InstallStampFreshness::Stamp;
using TestSupport::TempHome;
using TestSupport::git;

namespace {

std::string commit(const std::string& repo, const std::string& message)
{
    // --allow-empty permits a commit without any file change, so the history needs no content. The
    // hash is then read from HEAD and belongs to whichever branch is checked out.
    git(repo, {"commit", "-q", "--allow-empty", "-m", message});
    return git(repo, {"rev-parse", "HEAD"});
}

Stamp stampFor(const std::string& commitHash, const std::string& root)
{
    return {commitHash, std::nullopt, false, root, std::nullopt};
}

/// main: first, second, third (origin/main); feature: first, topic.
class LineageFixture : public ::testing::Test {
protected:
    // The order shapes the history: feature branches off while main holds just first, so topic is
    // not an ancestor of main. Both first and topic lack second and third, which makes each of
    // them two behind.
    void SetUp() override
    {
        m_repo = m_home.file("repo");
        PlatformKit::createDirectories(m_repo);
        git(m_repo, {"init", "-q", "-b", "main"});
        m_first = commit(m_repo, "first");
        git(m_repo, {"checkout", "-q", "-b", "feature"});
        m_topic = commit(m_repo, "topic");
        git(m_repo, {"checkout", "-q", "main"});
        commit(m_repo, "second");
        const std::string third = commit(m_repo, "third");
        // The repository has no remote, so the remote-tracking ref is written by hand. Without it
        // no behind count can be given.
        git(m_repo, {"update-ref", "refs/remotes/origin/main", third});
    }

    TempHome m_home;
    std::string m_repo;
    std::string m_first;
    std::string m_topic;
    // Half a second has an exact binary form, so the cached time can be compared with the literal,
    // and rounding to whole seconds would show.
    const PlatformKit::TimePoint m_now = PlatformKit::fromUnixSeconds(1'750'000'000.5);
};

}  // namespace

TEST_F(LineageFixture, AsksGitAndCachesTheAnswer)
{
    const struct {
        const char* name;
        std::string commit;
        std::optional<Lineage> expected;
    } cases[] = {
        {"merged, two behind", m_first, Lineage{true, 2}},
        {"unmerged branch, two behind", m_topic, Lineage{false, 2}},
        {"unknown commit", "0123456789abcdef0123456789abcdef01234567", std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(InstallStampLineageResolver::resolve(stampFor(testCase.commit, m_repo), 600, m_now), testCase.expected);
        // A definite answer leaves a cache file. The last hash is well formed but absent from the
        // repository, so it must leave none.
        const auto cached = PlatformKit::readFile(InstallStampLineageResolver::cacheFile(testCase.commit));
        EXPECT_EQ(cached.has_value(), testCase.expected.has_value());
        if (cached) {
            const auto entry = PlatformKit::parseJson(*cached);
            EXPECT_DOUBLE_EQ(entry.at("at").get<double>(), 1'750'000'000.5);
            EXPECT_EQ(entry.at("merged").get<bool>(), testCase.expected->mergedIntoMain);
        }
    }
    EXPECT_EQ(InstallStampLineageResolver::cacheFile("abc"), m_home.file(".cache/agent-tool-freshness/abc.json"));
}

TEST_F(LineageFixture, FreshCacheAnswersWithoutGit)
{
    // Since this program does not exist, a lineage returned with it must come from the cache file.
    const std::string noGit = m_home.file("no-such-git");
    const auto writeEntry = [&](const std::string& json) {
        TestSupport::writeTestFile(InstallStampLineageResolver::cacheFile(m_first), json);
    };
    const double now = PlatformKit::unixSeconds(m_now);
    // At 59 seconds of a 60 second lifetime the entry still counts. Its values, false and 7,
    // differ from the true and 2 git would give, so the source of the answer is visible.
    writeEntry(R"({"at": )" + std::to_string(now - 59) + R"(, "merged": false, "behind": 7})");
    EXPECT_EQ(InstallStampLineageResolver::resolve(stampFor(m_first, m_repo), 60, m_now, noGit), (Lineage{false, 7}));
    // A missing "behind" is accepted and gives an absent count, unlike a missing or non-Boolean
    // "merged".
    writeEntry(R"({"at": )" + std::to_string(now - 59) + R"(, "merged": true})");
    EXPECT_EQ(InstallStampLineageResolver::resolve(stampFor(m_first, m_repo), 60, m_now, noGit),
              (Lineage{true, std::nullopt}));

    // Exactly cacheTTL old, or without a Boolean "merged": asked again (here git is missing).
    writeEntry(R"({"at": )" + std::to_string(now - 60) + R"(, "merged": true, "behind": 1})");
    EXPECT_EQ(InstallStampLineageResolver::resolve(stampFor(m_first, m_repo), 60, m_now, noGit), std::nullopt);
    writeEntry(R"({"at": )" + std::to_string(now) + R"(, "merged": "yes"})");
    EXPECT_EQ(InstallStampLineageResolver::resolve(stampFor(m_first, m_repo), 60, m_now, noGit), std::nullopt);
    // The unusable entry from above is still on disk, and its time is fresh. With the real git it
    // is passed over and the repository answers.
    EXPECT_EQ(InstallStampLineageResolver::resolve(stampFor(m_first, m_repo), 60, m_now), (Lineage{true, 2}));
}

TEST_F(LineageFixture, IndefiniteAnswersAreNotRemembered)
{
    // With the ref gone there is no main to compare with: the answer is not merged, without a
    // count, and no file may keep it for later calls.
    git(m_repo, {"update-ref", "-d", "refs/remotes/origin/main"});
    EXPECT_EQ(InstallStampLineageResolver::resolve(stampFor(m_first, m_repo), 600, m_now), (Lineage{false, std::nullopt}));
    EXPECT_FALSE(PlatformKit::fileExists(InstallStampLineageResolver::cacheFile(m_first)));
}

TEST(InstallStampLineageResolverTest, NothingToAskGivesNoLineage)
{
    TempHome home;
    const auto now = PlatformKit::now();
    const std::string counter = home.file("runs");
    home.setEnv("FAKE_TOOL_COUNT", counter);
    // Each stamp lacks one thing: the commit, the root, an existing root folder, or a non-empty
    // commit text.
    const std::vector<Stamp> stamps = {
        {std::nullopt, "main", false, home.path(), std::nullopt},
        {"abc", std::nullopt, false, "", std::nullopt},
        {"abc", std::nullopt, false, home.file("gone"), std::nullopt},
        {"", std::nullopt, false, home.path(), std::nullopt},
    };
    for (const auto& stamp : stamps) {
        EXPECT_EQ(InstallStampLineageResolver::resolve(stamp, 600, now, FAKE_TOOL_PATH), std::nullopt);
    }
    EXPECT_FALSE(PlatformKit::fileExists(counter));  // nothing was run
}

TEST(InstallStampLineageResolverTest, CommitsThatAreNoFileNameSkipTheCache)
{
    TempHome home;
    const auto now = PlatformKit::now();
    // Where "../escape" would lead if it were used as a cache file name.
    TestSupport::writeTestFile(home.file(".cache/escape.json"),
                               R"({"at": )" + std::to_string(PlatformKit::unixSeconds(now)) + R"(, "merged": true})");
    // The planted entry is fresh and valid, so following the path would give a merged lineage. An
    // absent result shows that the file was not used.
    EXPECT_EQ(InstallStampLineageResolver::resolve({"../escape", std::nullopt, false, home.path(), std::nullopt}, 600,
                                                   now, home.file("no-such-git")),
              std::nullopt);
}

TEST(InstallStampLineageResolverTest, HangingGitIsEndedAfterTwoSeconds)
{
    TempHome home;
    home.setEnv("FAKE_TOOL_SLEEP", "30");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(InstallStampLineageResolver::resolve({"abc", std::nullopt, false, home.path(), std::nullopt}, 600,
                                                   PlatformKit::now(), FAKE_TOOL_PATH),
              std::nullopt);
    const auto took = std::chrono::steady_clock::now() - start;
    // The lower bound leaves 100 ms of slack below the two second limit and proves that the tool
    // was waited for. The upper bound is far below its 30 second sleep.
    EXPECT_GE(took, std::chrono::milliseconds(1900));
    EXPECT_LT(took, std::chrono::milliseconds(4500));
    EXPECT_FALSE(PlatformKit::fileExists(InstallStampLineageResolver::cacheFile("abc")));
}
