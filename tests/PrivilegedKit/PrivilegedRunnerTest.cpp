/*
 * Checks which way PrivilegedRunner sends a shell line. With a ProcessCommandRunner the line goes
 * through the elevator for an ordinary user and straight to the shell for user 0; the fake runner
 * receives the plain /bin/sh call for either user. Lists of commands are joined with " && " first.
 * The user id and the elevator path are passed in, so both routes can be tested from one account.
 */
#include "PrivilegedKit/PrivilegedRunner.h"

#include "CommandKit/ProcessCommandRunner.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace PrivilegedKit;
using CommandKit::CommandResult;
using TestSupport::TempHome;

namespace {

// Records what it is asked to run and answers with a fixed result.
class FakeRunner final : public CommandKit::CommandRunning {
public:
    using CommandRunning::run;
    // The fixed output shows a test that this runner gave the answer, and calls shows what it was
    // given. The stop token is not recorded.
    CommandResult run(const std::string& executable, const std::vector<std::string>& arguments,
                      std::optional<double> timeout, std::stop_token) override
    {
        calls.push_back({executable, arguments, timeout});
        return {"fake out", "", 0};
    }

    struct Call {
        std::string executable;
        std::vector<std::string> arguments;
        std::optional<double> timeout;
        // Lets a whole list of calls be compared at once, the absent time-out included.
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
};

// Only a number handed to the runner; the tests do not switch to this user.
constexpr uid_t someUser = 1000;

}  // namespace

TEST(PrivilegedRunnerTest, EmptyListFailsWithoutRunningAnything)
{
    TempHome home;
    home.setEnv("FAKE_ELEVATOR_LOG", home.file("elevator.log"));
    CommandKit::ProcessCommandRunner processRunner;
    FakeRunner fake;
    for (CommandKit::CommandRunning* runner : std::vector<CommandKit::CommandRunning*>{&processRunner, &fake}) {
        const PrivilegedRunner privileged(*runner, FAKE_ELEVATOR_PATH, someUser);
        // The vector type is spelled out because bare braces could also mean an empty string, and
        // run accepts both.
        EXPECT_EQ(privileged.run(std::vector<std::string>{}),
                  (CommandResult{"", "PrivilegedRunner.run called with empty commands", 1}));
    }
    EXPECT_TRUE(fake.calls.empty());
    // The elevator would have written this file, so its absence shows that it was not started.
    EXPECT_FALSE(std::filesystem::exists(home.file("elevator.log")));
}

TEST(PrivilegedRunnerTest, OtherRunnersGetTheJoinedLineWithoutTimeOut)
{
    for (const uid_t user : {someUser, uid_t(0)}) {
        SCOPED_TRACE(user);
        FakeRunner fake;
        const PrivilegedRunner privileged(fake, FAKE_ELEVATOR_PATH, user);
        EXPECT_EQ(privileged.executeAuthorized(std::vector<std::string>{"a", "b"}).stdout, "fake out");
        EXPECT_EQ(privileged.run("c;d").stdout, "fake out");
        // Each list becomes one "-c" argument. The time-out is nullopt, so no limit is passed on.
        EXPECT_EQ(fake.calls, (std::vector<FakeRunner::Call>{{"/bin/sh", {"-c", "a && b"}, std::nullopt},
                                                             {"/bin/sh", {"-c", "c;d"}, std::nullopt}}));
    }
    // The flag makes no difference to the result. Entries are whole commands and are not quoted:
    // "y z" stays two words for the shell.
    EXPECT_EQ(PrivilegedRunner::invocation({"x", "y z"}, true), PrivilegedRunner::invocation({"x", "y z"}, false));
    EXPECT_EQ(PrivilegedRunner::invocation({"x", "y z"}, true).second, (std::vector<std::string>{"-c", "x && y z"}));
}

TEST(PrivilegedRunnerTest, ProcessRunnerGoesThroughTheElevatorUnlessRoot)
{
    TempHome home;
    CommandKit::ProcessCommandRunner processRunner;
    const PrivilegedRunner asUser(processRunner, FAKE_ELEVATOR_PATH, someUser);
    // The second command runs only when the first succeeds.
    EXPECT_EQ(asUser.run(std::vector<std::string>{"echo one", "false", "echo two"}), (CommandResult{"one\n", "", 0}));
    EXPECT_EQ(asUser.run(std::vector<std::string>{"echo one", "echo two"}), (CommandResult{"one\ntwo\n", "", 0}));

    // Stays in force to the end of the test, so the root case below also shows that the elevator
    // is left out.
    home.setEnv("FAKE_ELEVATOR_ANSWER", "dismiss");
    EXPECT_EQ(asUser.run("echo never"), (CommandResult{"", "User canceled", -60006}));
    EXPECT_EQ(PrivilegedRunner::executeAuthorized("echo never", FAKE_ELEVATOR_PATH, someUser),
              (CommandResult{"", "User canceled", -60006}));
    const PrivilegedRunner missing(processRunner, "/nonexistent/pkexec", someUser);
    EXPECT_EQ(missing.run("true").stderr, "AuthorizationCreate failed");

    // As root the elevator is not asked.
    const PrivilegedRunner asRoot(processRunner, FAKE_ELEVATOR_PATH, 0);
    EXPECT_EQ(asRoot.run("echo direct"), (CommandResult{"direct\n", "", 0}));
}

TEST(PrivilegedRunnerTest, RootRunsTheShellDirectly)
{
    TempHome home;
    home.setEnv("FAKE_ELEVATOR_ANSWER", "deny");  // would fail if the elevator were asked
    // Run directly, the line returns its own exit status and error text.
    EXPECT_EQ(PrivilegedRunner::executeAuthorized("echo out; echo err >&2; exit 5", FAKE_ELEVATOR_PATH, 0),
              (CommandResult{"out\n", "err\n", 5}));
    // The byte 0xFF is not valid UTF-8, so the whole output becomes empty, while error text and
    // status are kept.
    EXPECT_EQ(PrivilegedRunner::executeAuthorized("printf 'bad\\377'; echo fine >&2", FAKE_ELEVATOR_PATH, 0),
              (CommandResult{"", "fine\n", 0}));
    // The counterpart: for an ordinary user the same setting does lead to a refusal.
    EXPECT_EQ(PrivilegedRunner::executeAuthorized("true", FAKE_ELEVATOR_PATH, someUser).stderr,
              "AuthorizationCopyRights failed");
}
