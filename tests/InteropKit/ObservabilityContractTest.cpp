/*
 * Pins the rule by which a command line tool is judged: violations drawn from its declared
 * commands and its installation, one drawn from an exit code, and the text and JSON forms of the
 * results. It also covers the lookup that turns a tool name into an executable path. That lookup
 * takes its executable test as a parameter, so most cases run against a fixed set of paths and a
 * few more use the real file system. Violation lists are compared as vectors, so their order
 * counts.
 */
#include "InteropKit/ObservabilityContract.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/JsonDecodeError.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace InteropKit::ObservabilityContract;

TEST(ObservabilityContractTest, DeclaredViolationsFollowTheRule)
{
    struct Case {
        const char* name;
        std::vector<DeclaredCommand> commands;
        bool installed;
        std::vector<Violation> expected;
    };
    // With no commands at all the result is notInstalled and then noStatus, but not noJSON:
    // without a status command there is no JSON flag to judge.
    const std::vector<Case> cases = {
        {"not installed, nothing declared", {}, false, {Violation::notInstalled, Violation::noStatus}},
        {"installed with status --json", {{"list", false}, {"status", true}}, true, {}},
        {"status without json", {{"status", false}}, true, {Violation::noJSON}},
        {"capital Status does not count", {{"Status", true}}, true, {Violation::noStatus}},
        {"only the first status counts", {{"status", false}, {"status", true}}, true, {Violation::noJSON}},
        {"not installed but conforming otherwise", {{"status", true}}, false, {Violation::notInstalled}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(declaredViolations(c.commands, c.installed), c.expected);
    }
    // An installed tool with a JSON status yields an empty list, which is what conforms() accepts;
    // one violation is enough to lose it.
    EXPECT_TRUE((Conformance{"app", "cli", declaredViolations({{"status", true}}, true)}.conforms()));
    EXPECT_FALSE((Conformance{"app", "cli", {Violation::noJSON}}.conforms()));
}

TEST(ObservabilityContractTest, OnlyTheUsageCodeIsObservedAsNeedingArguments)
{
    // The neighbours 63 and 65 would expose a range check standing in for equality with 64.
    for (const std::int32_t code : {0, 1, 2, 63, 65, 127}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(observedViolation(code), std::nullopt);
    }
    EXPECT_EQ(observedViolation(64), Violation::needsArguments);
}

TEST(ObservabilityContractTest, ResolvedExecutableSearchesOnlyTheGivenPath)
{
    const std::set<std::string> executables = {"/opt/a/tool", "/opt/b/tool", "rel/tool", "/x/y/z"};
    const ExecutableTest isExecutable = [&](const std::string& path) { return executables.contains(path); };
    struct Case {
        const char* name;
        std::string tool;
        PlatformKit::EnvironmentMap environment;
        std::optional<std::string> expected;
    };
    // In "::/nothing:/opt/b:/opt/a" the empty entries and the folder without the tool are passed
    // over, and /opt/b wins over /opt/a by coming first. A name with a slash bypasses PATH: "y/z"
    // is tested as it stands and fails, although /x/y/z would match through the folder /x.
    const std::vector<Case> cases = {
        {"empty name", "", {{"PATH", "/opt/a"}}, std::nullopt},
        {"first folder that has it", "tool", {{"PATH", "::/nothing:/opt/b:/opt/a"}}, "/opt/b/tool"},
        {"trailing slash in a folder", "tool", {{"PATH", "/opt/a/"}}, "/opt/a/tool"},
        {"no PATH at all", "tool", {}, std::nullopt},
        {"relative name with a folder is a path", "rel/tool", {{"PATH", "/opt/a"}}, "rel/tool"},
        {"a path is judged alone", "y/z", {{"PATH", "/x"}}, std::nullopt},
        {"absolute path", "/x/y/z", {}, "/x/y/z"},
        {"not found", "other", {{"PATH", "/opt/a:/opt/b"}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolvedExecutable(c.tool, c.environment, isExecutable), c.expected);
    }
}

TEST(ObservabilityContractTest, ResolvedExecutableWithTheFileSystem)
{
    const std::string shell = "/bin/sh";
    // The expectations below need this shell on the host, so the test stops here if it is absent.
    ASSERT_TRUE(PlatformKit::isExecutableFile(shell));
    EXPECT_EQ(resolvedExecutable("sh", {{"PATH", "/nonexistent:/bin"}}, PlatformKit::isExecutableFile), shell);
    EXPECT_EQ(resolvedExecutable("/etc", {}, PlatformKit::isExecutableFile), std::nullopt) << "a folder is no executable";
    EXPECT_EQ(resolvedExecutable("sh", {{"PATH", "/nonexistent"}}, PlatformKit::isExecutableFile), std::nullopt);
    // Without a test of its own the lookup asks the file system too.
    EXPECT_EQ(resolvedExecutable("sh", {{"PATH", "/nonexistent:/bin"}}, ExecutableTest()), shell);
    EXPECT_EQ(resolvedExecutable("/etc", {}), std::nullopt);
}

TEST(ObservabilityContractTest, ViolationsHaveRawValuesTitlesAndRemedies)
{
    struct Case {
        Violation violation;
        const char* raw;
        const char* title;
        const char* remedy;
    };
    const std::vector<Case> cases = {
        {Violation::noStatus, "noStatus", "status 없음",
         "`status` 서브커맨드를 추가한다 \u2014 앱이 자기 상태를 한 마디로 답해야 한다"},
        {Violation::noJSON, "noJSON", "--json 없음", "`status --json` 으로 `{ok,result}` 봉투를 낸다"},
        {Violation::needsArguments, "needsArguments", "인자를 요구함",
         "인자 없이 기본 대상으로 답하게 한다 \u2014 물어보는 쪽은 규약을 모른다"},
        {Violation::notInstalled, "notInstalled", "CLI 미설치", "`ordwin ship apps/<app>` 으로 PATH 에 올린다"},
    };
    // The loop indexes allViolations by case number, so unequal lengths must end the test before
    // it reads past the end.
    ASSERT_EQ(std::size(allViolations), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(allViolations[i], c.violation) << "listed in this order";
        EXPECT_EQ(rawValue(c.violation), c.raw);
        EXPECT_EQ(violationFromRawValue(c.raw), c.violation);
        EXPECT_EQ(title(c.violation), c.title);
        EXPECT_EQ(remedy(c.violation), c.remedy);
    }
    // Matching is exact: a change of case, a trailing space and the empty string all miss.
    for (const char* unknown : {"nostatus", "NoStatus", "", "noJSON "}) {
        SCOPED_TRACE(unknown);
        EXPECT_EQ(violationFromRawValue(unknown), std::nullopt);
    }
}

TEST(ObservabilityContractTest, ConformanceRoundTripsAndRefusesUnknownViolations)
{
    const Conformance conformance{"Ordwin", "ordwin", {Violation::notInstalled, Violation::noJSON}};
    const PlatformKit::JsonValue json = conformance.toJson();
    // The violations keep the order they were given in, notInstalled before noJSON, which is the
    // reverse of allViolations.
    EXPECT_EQ(json.dump(), R"({"app":"Ordwin","cli":"ordwin","violations":["notInstalled","noJSON"]})");
    EXPECT_EQ(Conformance::fromJson(nlohmann::json::parse(json.dump())), conformance);

    // One unknown violation rejects the whole object instead of being skipped, and neither cli nor
    // violations has a default.
    for (const char* text : {R"({"app":"a","cli":"c","violations":["noStatus","bogus"]})",
                             R"({"app":"a","cli":"c"})", R"({"app":"a","violations":[]})"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW((void)Conformance::fromJson(nlohmann::json::parse(text)), PlatformKit::JsonDecodeError);
    }
}

}  // namespace
