/*
 * Runs shell lines through a fake elevator and checks the status and the two texts that come back.
 * The texts are allocated by the call and owned by the caller, so each test keeps them in a Texts
 * object that frees them. A null text and an empty one mean different things here, and the helpers
 * keep them apart.
 */
#include "PrivilegedExec/PrivilegedExec.h"

#include "PrivilegedExec/ElevatedRun.h"

#include "PlatformKit/FileSystem.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using TestSupport::TempHome;

namespace {

// The two out-texts of one call, released with free as the callers must.
struct Texts {
    // An object must go through a call before it dies: the destructor frees both pointers, and
    // freeing this value would crash.
    char* output = reinterpret_cast<char*>(0x1);  // garbage: the call must reset it
    char* error = reinterpret_cast<char*>(0x1);
    ~Texts()
    {
        std::free(output);
        std::free(error);
    }
    [[nodiscard]] std::optional<std::string> outputText() const { return output ? std::optional<std::string>(output) : std::nullopt; }
    [[nodiscard]] std::optional<std::string> errorText() const { return error ? std::optional<std::string>(error) : std::nullopt; }
};

std::int32_t runFake(const char* command, Texts& texts)
{
    return PrivilegedExec::runWithElevator(FAKE_ELEVATOR_PATH, command, &texts.output, &texts.error);
}

// The arguments the fake elevator logged.
std::vector<std::string> loggedArguments(const TempHome& home)
{
    // Each logged argument ends with a zero byte. No argument can contain one, so spaces, quotes
    // and newlines come back unchanged; bytes after the last zero are ignored.
    const std::string bytes = PlatformKit::readFile(home.file("elevator.log")).value_or("");
    std::vector<std::string> arguments;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
        arguments.push_back(bytes.substr(start, end - start));
    return arguments;
}

}  // namespace

TEST(PrivilegedExecTest, PassesTheLineAsOneUnchangedArgument)
{
    TempHome home;
    home.setEnv("FAKE_ELEVATOR_LOG", home.file("elevator.log"));
    // Double spaces, nested quotes, a substitution and an escaped dollar sign would each come out
    // differently if the line were split or quoted again on its way to the shell.
    const char* line = R"line(echo 'a  b'; echo "$(echo c)" && echo \$HOME)line";
    Texts texts;
    EXPECT_EQ(runFake(line, texts), 0);
    EXPECT_EQ(loggedArguments(home), (std::vector<std::string>{"/bin/sh", "-c", line}));
    EXPECT_EQ(texts.outputText(), "a  b\nc\n$HOME\n");
    EXPECT_EQ(texts.errorText(), std::nullopt);
}

TEST(PrivilegedExecTest, MapsTheElevatorsAnswers)
{
    TempHome home;
    struct Case {
        const char* answer;
        const char* elevator;
        std::int32_t status;
        const char* error;
    };
    // The first two cases start the fake, which refuses; in the last two no elevator can be
    // started, so the answer is not used.
    const std::vector<Case> cases = {
        {"dismiss", FAKE_ELEVATOR_PATH, -60006, "User canceled"},
        {"deny", FAKE_ELEVATOR_PATH, PrivilegedExec::statusDenied, "AuthorizationCopyRights failed"},
        {"", "/nonexistent/pkexec", PrivilegedExec::statusInternal, "AuthorizationCreate failed"},
        {"", "/etc/hostname", PrivilegedExec::statusInternal, "AuthorizationCreate failed"},  // not executable
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer + std::string(" ") + c.elevator);
        home.setEnv("FAKE_ELEVATOR_ANSWER", c.answer);
        Texts texts;
        EXPECT_EQ(PrivilegedExec::runWithElevator(c.elevator, "echo never", &texts.output, &texts.error), c.status);
        // Keeps failures of the elevator apart from shell exit statuses, which are not negative.
        EXPECT_LT(c.status, 0);
        EXPECT_EQ(texts.errorText(), c.error);
        EXPECT_EQ(texts.outputText(), std::nullopt);
    }
}

TEST(PrivilegedExecTest, ReturnsLongOutputWholeAndCopesWithoutOutPointers)
{
    TempHome home;
    Texts texts;
    // The output is far longer than a small read buffer, so it would show a text cut short or
    // pieces joined wrongly. The blank echo only ends the long line.
    EXPECT_EQ(runFake("head -c 10000 /dev/zero | tr '\\0' x; echo; echo tail", texts), 0);
    EXPECT_EQ(texts.outputText(), std::string(10000, 'x') + "\ntail\n");

    EXPECT_EQ(PrivilegedExec::runWithElevator(FAKE_ELEVATOR_PATH, "echo dropped", nullptr, nullptr), 0);
    Texts empty;
    EXPECT_EQ(runFake("true", empty), 0);
    EXPECT_EQ(empty.outputText(), "");  // started, nothing printed: empty text, not none
}

TEST(PrivilegedExecTest, NullCommandIsRefusedBeforeAnythingRuns)
{
    Texts texts;
    // This entry point takes no elevator path. A null command gives the positive status 1, and
    // both out-pointers are still set, so Texts can free them.
    EXPECT_EQ(PrivilegedExecRun(nullptr, &texts.output, &texts.error), 1);
    EXPECT_EQ(texts.errorText(), "empty command");
    EXPECT_EQ(texts.outputText(), std::nullopt);
    EXPECT_EQ(PrivilegedExecRun(nullptr, nullptr, nullptr), 1);
}
