/*
 * Runs a real child process, the fake tool at FAKE_TOOL_PATH, through CLIProcessPluginAdapter and
 * checks what comes back as a value map or a PluginError. The tests steer the tool through
 * FAKE_TOOL_ variables, which must be set before the call because the child takes them from the
 * environment. They cover arguments and context, reading of the output, exit statuses, time-outs
 * and stop requests, and building an adapter from the manifest the tool prints about itself. The
 * fixture keeps scripts, logs and state files in a temporary home.
 */
#include "PluginKit/CLIProcessPluginAdapter.h"

#include "PluginKit/PluginError.h"

#include "PluginTestSupport.h"

#include "PollUntil.h"
#include "TempHome.h"

#include "CommandKit/LaunchError.h"
#include "InteropKit/Envelope.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Json.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

using namespace PluginKit;
using PluginKitTests::errorOf;

namespace {

using Clock = std::chrono::steady_clock;

const PluginExecutionContext tenantOnly{"t", std::nullopt};


// The clock is steady, so setting the system time during a test cannot bend the bounds checked
// with it.
double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

class CLIProcessPluginAdapterTest : public ::testing::Test {
protected:
    CLIProcessPluginAdapterTest() { home.setEnv("TARKO_APP_STATE_DIRECTORY", home.file("state")); }

    // Canned answers of the fake tool, by sub-command.
    void script(const std::string& command, const std::string& out, const std::string& err = "", int code = 0)
    {
        const std::string base = home.file("script/" + command);
        TestSupport::writeTestFile(base + ".out", out);
        TestSupport::writeTestFile(base + ".err", err);
        TestSupport::writeTestFile(base + ".code", std::to_string(code));
        // The variable names the folder, not one answer, so several scripted commands can stand
        // side by side, as "boom" and "badbytes" do below.
        home.setEnv("FAKE_TOOL_SCRIPT", home.file("script"));
    }

    // With no actions listed the adapter accepts any action name, so most tests make up their own.
    // A non-empty list limits execute to its members.
    CLIProcessPluginAdapter tool(std::vector<std::string> actions = {}) const
    {
        return CLIProcessPluginAdapter("fake", "Fake", "1.0", std::move(actions), {}, FAKE_TOOL_PATH);
    }

    TestSupport::TempHome home;
};

}  // namespace

TEST_F(CLIProcessPluginAdapterTest, PassesTheActionAndArgumentsAndTheContext)
{
    home.setEnv("FAKE_TOOL_LOG", home.file("log"));
    home.setEnv("FAKE_TOOL_PRINT_ENV", "TENANT_ID,ROOM_ID");
    // The context always has a tenant, so this inherited value must not show up in any output
    // below.
    home.setEnv("TENANT_ID", "inherited-tenant");

    struct Case {
        PluginExecutionContext context;
        std::optional<std::string> inheritedRoom;
        std::string output;
    };
    // A room in the context wins over an inherited one; without it the inherited room passes
    // through. So "room-0" reaches the child in the second case but gives way to "room-7" in the
    // third.
    const Case cases[] = {
        {{"t", std::nullopt}, std::nullopt, "TENANT_ID=t\nROOM_ID unset"},
        {{"t", std::nullopt}, "room-0", "TENANT_ID=t\nROOM_ID=room-0"},
        {{"acme", "room-7"}, "room-0", "TENANT_ID=acme\nROOM_ID=room-7"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.output);
        home.setEnv("ROOM_ID", item.inheritedRoom);
        EXPECT_EQ(tool().execute("status", {"--json", "two words"}, item.context, 10),
                  (PluginValueMap{{"status", "ok"}, {"rawOutput", item.output}}));
    }
    // The log gets one line for each run, with the arguments split by the byte 0x1f, which shows
    // that "two words" arrived as one argument. The three cases pass the same arguments, hence
    // three equal lines.
    const std::string line = "status\x1f--json\x1ftwo words\n";
    EXPECT_EQ(PlatformKit::readFile(home.file("log")), line + line + line);
}

TEST_F(CLIProcessPluginAdapterTest, InterpretsTheOutput)
{
    // An ok envelope whose result is an object gives that object; any other result is kept as text
    // under rawResult. A failure envelope is returned as data, not thrown, because the tool itself
    // exited with 0. A JSON object that is no complete envelope, such as {"ok":true} without a
    // result, is passed on unchanged. Everything else becomes rawOutput with the outer white space
    // trimmed, even a valid JSON array. Output that is not UTF-8 is dropped whole, including its
    // readable " oops".
    const std::pair<std::string, PluginValueMap> cases[] = {
        {InteropKit::Envelope::ok(PlatformKit::JsonValue{{"card", "c/1"}, {"n", 2}}), {{"card", "c/1"}, {"n", 2}}},
        {InteropKit::Envelope::ok(PlatformKit::JsonValue::array({1, 2})), {{"status", "ok"}, {"rawResult", "[1,2]"}}},
        {InteropKit::Envelope::ok(std::string("a/b")), {{"status", "ok"}, {"rawResult", "a/b"}}},
        {R"({"ok":true,"result":null})", {{"status", "ok"}, {"rawResult", "null"}}},
        {InteropKit::Envelope::fail("denied"), {{"ok", false}, {"error", {{"message", "denied"}}}}},
        {R"({"plain":"object"})", {{"plain", "object"}}},
        {R"({"ok":true})", {{"ok", true}}},
        {"  hello\nworld \n", {{"status", "ok"}, {"rawOutput", "hello\nworld"}}},
        {"[1,2]", {{"status", "ok"}, {"rawOutput", "[1,2]"}}},
        {"", {{"status", "ok"}, {"rawOutput", ""}}},
        {"\xff\xfe oops", {{"status", "ok"}, {"rawOutput", ""}}},
    };
    int index = 0;
    for (const auto& [output, expected] : cases) {
        SCOPED_TRACE(output);
        // A separate action name gives each case its own script files, so no answer of an earlier
        // case can be picked up.
        const std::string action = "case" + std::to_string(index++);
        script(action, output);
        EXPECT_EQ(tool().execute(action, {}, tenantOnly, 10), expected);
    }
}

TEST_F(CLIProcessPluginAdapterTest, FailsWithTheExitStatusAndStandardError)
{
    // A non-zero exit turns the call into an error built from the status and standard error alone.
    // Standard output is left out, and the line break after "boom" is kept, unlike the trimmed
    // rawOutput of a successful run.
    script("boom", "ignored", "boom\n", 3);
    // Bytes that are not UTF-8 cannot go into the message, so only the status remains.
    script("badbytes", "", "\xff\xfe", 4);
    EXPECT_EQ(errorOf([&] { (void)tool().execute("boom", {}, tenantOnly, 10); }),
              PluginError::executionFailed("fake", "Exit 3: boom\n"));
    EXPECT_EQ(errorOf([&] { (void)tool().execute("badbytes", {}, tenantOnly, 10); }),
              PluginError::executionFailed("fake", "Exit 4: "));
}

TEST_F(CLIProcessPluginAdapterTest, ChecksTheActionBeforeTheExecutable)
{
    TestSupport::writeTestFile(home.file("not-executable"), "#!/bin/sh\n", 0644);
    // The executable is absent, yet action "c" fails as an unknown action: the list is checked
    // first. Action "a" is listed and so gets as far as the missing file.
    CLIProcessPluginAdapter missing("m", "M", "1", {"a", "b"}, {}, home.file("absent"));
    EXPECT_EQ(errorOf([&] { (void)missing.execute("c", {}, tenantOnly, 10); }), PluginError::actionNotFound("c", "m"));
    EXPECT_EQ(errorOf([&] { (void)missing.execute("a", {}, tenantOnly, 10); }),
              PluginError::executionFailed("m", "실행 바이너리가 존재하지 않습니다: " + home.file("absent")));

    // This file exists, so it passes the existence check and fails only at the launch, with the
    // system's own text for the missing execute permission.
    CLIProcessPluginAdapter plain("p", "P", "1", {}, {}, home.file("not-executable"));
    EXPECT_EQ(errorOf([&] { (void)plain.execute("any", {}, tenantOnly, 10); }),
              PluginError::executionFailed("p", "프로세스 실행 실패: Permission denied"));
}

TEST_F(CLIProcessPluginAdapterTest, CapturesLargeOutputOnBothStreams)
{
    // Both amounts exceed a usual pipe buffer of 64 KiB. An adapter that read one stream to its
    // end before the other would leave the child blocked on the full pipe, and the call would run
    // into its time-out.
    home.setEnv("FAKE_TOOL_STDOUT_BYTES", "300000");
    home.setEnv("FAKE_TOOL_STDERR_BYTES", "300000");
    const PluginValueMap result = tool().execute("big", {}, tenantOnly, 10);
    EXPECT_EQ(result.at("rawOutput").get<std::string>(), std::string(300000, 'o'));
}

TEST_F(CLIProcessPluginAdapterTest, TerminatesAtTheTimeOutThenKills)
{
    // The statuses show the signals; the child sleeps past the bounds, which only rule out
    // waiting for its end.
    home.setEnv("FAKE_TOOL_SLEEP", "60");
    auto start = Clock::now();
    // A child ended by a signal reports the signal's number as its status: 15 is SIGTERM, and 9 in
    // the second half is SIGKILL.
    EXPECT_EQ(errorOf([&] { (void)tool().execute("slow", {}, tenantOnly, 0.3); }),
              PluginError::executionFailed("fake", "Exit 15: "));
    EXPECT_GE(secondsSince(start), 0.3);
    EXPECT_LT(secondsSince(start), 30.0);

    // The time-out leaves a loaded machine time to start the child, which ignores the
    // request only from then on.
    home.setEnv("FAKE_TOOL_IGNORE_TERM", "1");
    start = Clock::now();
    EXPECT_EQ(errorOf([&] { (void)tool().execute("stubborn", {}, tenantOnly, 5.0); }),
              PluginError::executionFailed("fake", "Exit 9: "));
    // The 5 seconds of the time-out plus at least one second of grace between the terminate
    // request and the kill give this lower bound.
    EXPECT_GE(secondsSince(start), 6.0);
    EXPECT_LT(secondsSince(start), 30.0);
}

TEST_F(CLIProcessPluginAdapterTest, AStopRequestEndsOnlyARunningChild)
{
    home.setEnv("FAKE_TOOL_SLEEP", "60");
    const std::string ready = home.file("ready");
    home.setEnv("FAKE_TOOL_READY", ready);
    // Declared before the thread that refers to it, like ready: the jthread joins when it is
    // destroyed, which happens before either of them goes away.
    std::stop_source running;
    // The request comes once the child runs: made before the launch, it would not end it.
    std::jthread canceller([&running, &ready] {
        // EXPECT rather than ASSERT, so that the stop request still follows when the poll gives
        // up, and the main thread is not left to wait for the time-out.
        EXPECT_TRUE(TestSupport::pollUntil([&ready] { return std::filesystem::exists(ready); }));
        running.request_stop();
    });
    auto start = Clock::now();
    EXPECT_EQ(errorOf([&] { (void)tool().execute("slow", {}, tenantOnly, 50, running.get_token()); }),
              PluginError::executionFailed("fake", "Exit 15: "));
    // The bound is half the time-out of 50 seconds and well under the child's sleep of 60, so only
    // the request can have ended the call this early.
    EXPECT_LT(secondsSince(start), 25.0) << "ended by the request, not the time-out";
    home.setEnv("FAKE_TOOL_READY", std::nullopt);

    // Already stopped before the launch: the child runs, bounded by the time-out only.
    home.setEnv("FAKE_TOOL_SLEEP", "0.3");
    // This text together with status "ok" shows that the child reached its own end: a stop would
    // have given "Exit 15: " instead.
    home.setEnv("FAKE_TOOL_STDOUT", "done");
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_EQ(tool().execute("quick", {}, tenantOnly, 30, stopped.get_token()),
              (PluginValueMap{{"status", "ok"}, {"rawOutput", "done"}}));
}

TEST_F(CLIProcessPluginAdapterTest, AProcessLeftBehindCannotHoldTheCall)
{
    // A process that outlives the child can keep the output pipes open, so waiting for their end
    // would last as long as it does. The 20-second bound below lies under both its 40 seconds and
    // the time-out of 30.
    home.setEnv("FAKE_TOOL_GRANDCHILD", "40");
    home.setEnv("FAKE_TOOL_STDOUT", "early");
    const auto start = Clock::now();
    const PluginValueMap result = tool().execute("detach", {}, tenantOnly, 30);
    EXPECT_LT(secondsSince(start), 20.0);
    // What the child wrote before it ended is kept.
    EXPECT_EQ(result, (PluginValueMap{{"status", "ok"}, {"rawOutput", "early"}}));
}

TEST_F(CLIProcessPluginAdapterTest, BuildsItselfFromTheToolsManifest)
{
    // The id comes from "cli", not from "name"; the actions are the names of the commands, and the
    // dependencies are the ids under "depends", so "vault" and not its ref "vessra".
    const std::string manifest =
        R"({"name":"My Tool","version":"2.1","cli":"mytool","commands":[{"name":"list","summary":"","json":true},)"
        R"({"name":"show","summary":"","json":false}],"depends":[{"id":"vault","kind":"cli","ref":"vessra","required":true,"why":"w"}]})";
    // The tool may print the manifest inside an ok envelope or bare; both must give the same
    // adapter.
    for (const std::string& output : {InteropKit::Envelope::okObject(nlohmann::json::parse(manifest)), manifest}) {
        SCOPED_TRACE(output);
        // The fake tool finds this answer by its arguments joined with an underscore: the manifest
        // is read by running it with "capabilities --json".
        script("capabilities_--json", output);
        const auto adapter = CLIProcessPluginAdapter::fromCapabilities(FAKE_TOOL_PATH);
        EXPECT_EQ(adapter->id(), "mytool");
        EXPECT_EQ(adapter->name(), "My Tool");
        EXPECT_EQ(adapter->version(), "2.1");
        EXPECT_EQ(adapter->actions(), (std::vector<std::string>{"list", "show"}));
        EXPECT_EQ(adapter->dependencies(), std::vector<std::string>{"vault"});
        EXPECT_EQ(adapter->executablePath(), FAKE_TOOL_PATH);
    }

    // Text that is no JSON, an envelope whose result is no object, and a manifest without "cli"
    // all fail to decode. Commands and depends may be left out, as the fast-state test below does.
    for (const std::string& output : {std::string("not a manifest"), std::string(R"({"ok":true,"result":"text"})"),
                                      std::string(R"({"name":"n","version":"1"})")}) {
        SCOPED_TRACE(output);
        script("capabilities_--json", output);
        EXPECT_THROW((void)CLIProcessPluginAdapter::fromCapabilities(FAKE_TOOL_PATH), PlatformKit::JsonDecodeError);
    }
    // No adapter exists yet at this point, so a failed launch surfaces as the LaunchError itself,
    // whereas execute reports it as a PluginError.
    EXPECT_THROW((void)CLIProcessPluginAdapter::fromCapabilities(home.file("absent")), CommandKit::LaunchError);
}

TEST_F(CLIProcessPluginAdapterTest, AHungToolCannotHangTheManifestRead)
{
    home.setEnv("FAKE_TOOL_SLEEP", "60");
    // With the terminate request ignored, the read can end early only if it goes on to kill the
    // tool.
    home.setEnv("FAKE_TOOL_IGNORE_TERM", "1");
    const auto start = Clock::now();
    // The error carries the path in place of a plug-in id, because the id would have come from the
    // manifest that was not read.
    EXPECT_EQ(errorOf([&] { (void)CLIProcessPluginAdapter::fromCapabilities(FAKE_TOOL_PATH, 0.2); }),
              PluginError::executionFailed(FAKE_TOOL_PATH, "시간 초과: capabilities --json"));
    EXPECT_LT(secondsSince(start), 30.0) << "the tool's own minute is not waited out";
}

TEST_F(CLIProcessPluginAdapterTest, FastStateOfAManifestCliStaysInTheStateFolder)
{
    script("capabilities_--json", R"({"name":"n","version":"1","cli":"../../escape"})");
    TestSupport::writeTestFile(home.file("escape.json"), R"({"outside":true})");
    const auto adapter = CLIProcessPluginAdapter::fromCapabilities(FAKE_TOOL_PATH);
    // The id is kept exactly as the manifest gives it. Only the lookup of the state file cuts it
    // down to its last part, here escape.json in the state folder.
    EXPECT_EQ(adapter->id(), "../../escape");
    EXPECT_EQ(adapter->readFastState(tenantOnly), std::nullopt);

    TestSupport::writeTestFile(home.file("state/escape.json"), R"({"inside":true})");
    EXPECT_EQ(adapter->readFastState(tenantOnly), (PluginValueMap{{"inside", true}}));
}
