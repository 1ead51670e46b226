/*
 * Checks how an installed tool is traced back to its source: a content hash over the source files,
 * the staleness verdict of a report, and a run that turns stamp files into reports. The run joins
 * what a stamp recorded at install time with the present state of the repository, the binary on
 * disk and the install history. Stamps it cannot use are dropped without an error. Fixtures are
 * real files and a real git repository under a temporary home, apart from one script that poses as
 * a hanging git.
 */
#include "InstallHealthKit/InstallProvenance.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Sha256.h"

#include "GitRepo.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

using namespace InstallHealthKit;
using Report = InstallProvenance::Report;
using TestSupport::TempHome;
using TestSupport::git;
using TestSupport::writeTestFile;

namespace {

// Gives the raw digest, not hex text: the source hash takes in file digests as bytes, and
// hexLowercase is applied separately where text is wanted.
PlatformKit::Sha256Digest digestOf(const std::string& bytes)
{
    PlatformKit::Sha256 hasher;
    hasher.update(bytes);
    return hasher.finish();
}

// The cast to unsigned char matters because toupper is undefined for negative char values.
std::string upper(std::string text)
{
    for (auto& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

}  // namespace

TEST(InstallProvenanceTest, SourceHashCoversTheFileSetInOrder)
{
    TempHome home;
    const std::string root = home.file("mono");
    // Written in an order unlike the hashing order, with two files that must not count: skip.swift
    // for its type and p.tarko because it lies outside Sources.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"apps/app/Sources/b.tarko", "b"},
        {"apps/app/Sources/a.json", "{}"},
        {"apps/app/Assets.xcassets/Contents.json", "assets"},
        {"apps/app/Sources/skip.swift", "not hashed"},
        {"apps/app/Package.resolved", "app lock"},
        {"morvik/Sources/m.plist", "shared"},
        {"morvik/Package.resolved", "morvik lock"},
        {"palvion/Other/p.tarko", "outside Sources"},
    };
    for (const auto& [path, content] : files) {
        writeTestFile(root + "/" + path, content);
    }
    // A hash of hashes: each file adds the digest of its content, not the content itself. The
    // app's files come first by path, so Assets.xcassets precedes Sources/a.json and
    // Sources/b.tarko; then the shared sources, then the two lock files, the app's before
    // morvik's.
    PlatformKit::Sha256 expected;
    // The asset catalogue is a folder: listed, unreadable, skipped; its JSON is hashed.
    for (const std::string content : {"assets", "{}", "b", "shared", "app lock", "morvik lock"}) {
        expected.update(digestOf(content));
    }
    // This fixed text closes the hash. Changing it changes the hash of every app, so stored source
    // hashes would stop matching.
    expected.update(std::string_view("tarko-6.1+"));
    const auto hash = InstallProvenance::sourceHash("apps/app", root);
    EXPECT_EQ(hash, PlatformKit::hexLowercase(expected.finish()));

    // Names take no part: a rename that sorts to the same place keeps the hash.
    std::filesystem::rename(root + "/apps/app/Sources/b.tarko", root + "/apps/app/Sources/c.tarko");
    EXPECT_EQ(InstallProvenance::sourceHash("apps/app", root), hash);
    writeTestFile(root + "/apps/app/Sources/c.tarko", "changed");
    EXPECT_NE(InstallProvenance::sourceHash("apps/app", root), hash);

    // A folder without hashed files and a folder that does not exist both give nullopt, not the
    // hash of nothing, which would make unrelated empty apps look equal.
    writeTestFile(home.file("bare/apps/app/main.swift"), "no hashed types");
    EXPECT_EQ(InstallProvenance::sourceHash("apps/app", home.file("bare")), std::nullopt);
    EXPECT_EQ(InstallProvenance::sourceHash("apps/none", home.file("bare")), std::nullopt);
}

TEST(InstallProvenanceTest, StalenessAndReasonTable)
{
    // Report values run: tool, app path, stamped commit, current commit, overwritten flag, stamped
    // hash, current hash, last caller. The verdict takes the first rule that applies. An
    // overwritten binary is stale even with equal hashes; next, two present hashes decide;
    // otherwise the commits do, compared whole, so "abc" against "abcdef" is stale. reason() does
    // not consult the verdict: it gives the "source moved on" text for fresh reports as well.
    const struct {
        const char* name;
        Report report;
        bool stale;
        std::string reason;
    } cases[] = {
        {"overwritten with a caller", {"t", "a", "c1", "c1", true, "h", "h", "t2 · repo=r · x"}, true,
         "제3자가 덮어씀(해시 불일치) · 마지막 install-cli 호출: t2 · repo=r · x"},
        {"overwritten without history", {"t", "a", "c1", "c1", true, std::nullopt, std::nullopt, std::nullopt}, true,
         "제3자가 덮어씀(해시 불일치) · install-cli 이력 없음(다른 경로로 설치됨)"},
        {"source hashes differ", {"t", "a", "c1", "c1", false, "h1", "h2", std::nullopt}, true,
         "소스 콘텐츠가 바뀜(sourceHash 불일치)"},
        {"equal hashes decide over commits", {"t", "a", "c1", "c2", false, "h", "h", std::nullopt}, false, "소스가 더 바뀜"},
        {"one hash missing: commits decide", {"t", "a", "abc", "abcdef", false, "h", std::nullopt, std::nullopt}, true,
         "소스가 더 바뀜"},
        {"same commit", {"t", "a", "c1", "c1", false, std::nullopt, std::nullopt, std::nullopt}, false, "소스가 더 바뀜"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(testCase.report.isStale(), testCase.stale);
        EXPECT_EQ(testCase.report.reason(), testCase.reason);
    }
}

TEST(InstallProvenanceTest, RunReportsUsableStampsOnAFixtureRepository)
{
    TempHome home;
    const std::string root = home.file("mono");
    writeTestFile(root + "/apps/ordwin/Sources/main.tarko", "print()");
    writeTestFile(root + "/apps/ordwin/notes.txt", "not hashed");
    PlatformKit::createDirectories(root);
    git(root, {"init", "-q"});
    git(root, {"add", "."});
    git(root, {"commit", "-q", "-m", "ordwin"});
    const std::string head = git(root, {"rev-parse", "HEAD"});
    // Written after the commit, so the folder exists but git has no commit for it. The stamp that
    // names it is dropped for that reason, not for a missing folder.
    writeTestFile(root + "/apps/untracked/Sources/a.tarko", "never committed");
    const std::string binary = home.file("bin/ordwin");
    writeTestFile(binary, "installed executable");
    const std::string binaryDigest = PlatformKit::hexLowercase(digestOf("installed executable"));
    const auto hash = InstallProvenance::sourceHash("apps/ordwin", root);
    ASSERT_TRUE(hash);

    const std::string stamps = InstallProvenance::stampDirectory();
    EXPECT_EQ(stamps, home.file(".agent-ops/install-stamps"));
    // The first five files give no report: no commit, folder gone, folder unknown to git, broken
    // JSON, and an index that is not a stamp. The letters in front of the names fix the order of
    // the reports, which follows file names and not tool names.
    writeTestFile(stamps + "/a-missing-commit.json", R"({"cli": "x", "appPath": "apps/ordwin"})");
    writeTestFile(stamps + "/b-folder-gone.json", R"({"cli": "x", "appPath": "apps/gone", "appCommit": "c"})");
    writeTestFile(stamps + "/c-unknown-to-git.json", R"({"cli": "x", "appPath": "apps/untracked", "appCommit": "c"})");
    writeTestFile(stamps + "/d-not-json.json", "{");
    writeTestFile(stamps + "/stale-index.json", R"({"updatedAt": "2025-01-01T00:00:00Z", "stale": {}})");
    // The digest is stored in capitals while the computed one is lowercase, so the comparison has
    // to ignore case or this intact binary would count as overwritten.
    writeTestFile(stamps + "/z-ordwin.json", R"({"cli": "ordwin", "appPath": "apps/ordwin", "appCommit": ")" + head
                                                 + R"(", "binarySHA256": ")" + upper(binaryDigest)
                                                 + R"(", "binaryPath": ")" + binary + R"(", "sourceHash": ")" + *hash
                                                 + R"("})");
    // A digest that cannot match marks the binary as overwritten. This stamp has no sourceHash, so
    // that side of its report stays empty.
    writeTestFile(stamps + "/y-vessra.json", R"({"cli": "vessra", "appPath": "apps/ordwin", "appCommit": "abc1234",)"
                                                 R"( "binarySHA256": "00", "binaryPath": ")" + binary + R"("})");
    // An empty digest means nothing to compare, not a mismatch, so the overwritten flag stays
    // false.
    writeTestFile(stamps + "/x-no-digest.json", R"({"cli": "quiet", "appPath": "apps/ordwin", "appCommit": ")" + head
                                                    + R"(", "binarySHA256": "", "binaryPath": ")" + binary + R"("})");
    // Longer than the 70 characters a report keeps of a caller.
    const std::string longCaller(80, 'c');
    // The last line for the tool wins: "t2" replaces "t1", and its absent repo is shown as "?"
    // instead of being taken from the older line. The unparsable line, the other tool's line and
    // the blank one at the end are passed over.
    writeTestFile(stamps + "/history.jsonl",
                  R"({"cli": "vessra", "caller": "first", "installedAt": "t1", "repo": "/src/old"})" "\n"
                  "not json\n"
                  R"({"cli": "vessra", "caller": ")" + longCaller + R"(", "installedAt": "t2"})" "\n"
                  R"({"cli": "other", "caller": "x", "installedAt": "t3", "repo": "/src/r"})" "\n\n");

    const auto reports = InstallProvenance(root).run();
    const std::vector<Report> expected = {
        {"quiet", "apps/ordwin", head, head, false, std::nullopt, hash, std::nullopt},
        {"vessra", "apps/ordwin", "abc1234", head, true, std::nullopt, hash,
         "t2 · repo=? · " + std::string(70, 'c')},
        {"ordwin", "apps/ordwin", head, head, false, hash, hash, std::nullopt},
    };
    EXPECT_EQ(reports, expected);
    // Guards the indexing below, since EXPECT_EQ above lets the test go on after a mismatch.
    ASSERT_EQ(reports.size(), 3u);
    // Fresh by commit alone: only one source hash is present, so the equal commits decide.
    EXPECT_FALSE(reports[0].isStale());
    EXPECT_TRUE(reports[1].isStale());
    EXPECT_FALSE(reports[2].isStale());

    // Without git every stamp is skipped; without the stamp folder there is nothing.
    EXPECT_TRUE(InstallProvenance(root, home.file("no-such-git")).run().empty());
    // Comes last because the checks before it need the stamps.
    std::filesystem::remove_all(stamps);
    EXPECT_TRUE(InstallProvenance(root).run().empty());
}

TEST(InstallProvenanceTest, AGitThatHangsIsEndedAfterTwentySeconds)
{
    TempHome home;
    const std::string root = home.file("mono");
    writeTestFile(root + "/apps/ordwin/Sources/main.tarko", "print()");
    // Prints its answer, then hangs until it is asked to end.
    const std::string hangingGit = home.file("bin/git");
    // exec puts sleep in the shell's place, so the process that gets ended is the one sleeping,
    // and no child stays behind with the output pipe open. The mode makes the script executable.
    writeTestFile(hangingGit, "#!/bin/sh\necho cafe1234\nexec sleep 120\n", 0755);
    writeTestFile(InstallProvenance::stampDirectory() + "/ordwin.json",
                  R"({"cli": "ordwin", "appPath": "apps/ordwin", "appCommit": "cafe1234"})");

    const auto start = std::chrono::steady_clock::now();
    const auto reports = InstallProvenance(root, hangingGit).run();
    const auto took = std::chrono::steady_clock::now() - start;
    // Half a second of slack below the limit; the upper bound lies far from both the limit and the
    // script's 120 seconds, so a slow machine does not blur the result.
    EXPECT_GE(took, std::chrono::milliseconds(19500)) << "git had its twenty seconds";
    EXPECT_LT(took, std::chrono::seconds(60)) << "and not the two minutes it wanted";
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].currentCommit, "cafe1234") << "what git printed before it ended counts";
}
