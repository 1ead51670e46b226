/*
 * Checks two ways of judging a finished command, by its exit code and by its error text. Each test
 * walks a table and traces the current row, so a failure names the code or text at fault.
 */
#include "CommandKit/CLIExit.h"

#include <gtest/gtest.h>

using namespace CommandKit;

namespace {

// Codes without a name of their own, negative ones included, count as findings.
TEST(CLIExitTest, EveryCodeButSuccessUsageAndUnavailableIsAFinding)
{
    const struct {
        std::int32_t code;
        bool finding;
    } cases[] = {
        {CLIExit::ok, false}, {CLIExit::usage, false}, {CLIExit::unavailable, false},
        {CLIExit::finding, true}, {2, true}, {70, true}, {127, true}, {-1, true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.code);
        EXPECT_EQ(CLIExit::isFinding(testCase.code), testCase.finding);
    }
}

// Network failures and missing logins both count as unavailable. A bare "Permission denied" does
// not, while the same words followed by a list of login methods starting with publickey do. Empty
// text is no outage.
TEST(CLIExitTest, OutageTextsAreRecognisedInAnyCase)
{
    const struct {
        std::string text;
        bool unavailable;
    } cases[] = {
        {"dial tcp 10.0.0.1:443: connect: Connection Refused", true},
        {"NETWORK IS UNREACHABLE", true},
        {"lookup api.example: no such host", true},
        {"read: i/o timeout", true},
        {"ping: Host Unreachable", true},
        {"Did you specify the right host or port?", true},
        {"error: No credentials configured", true},
        {"No API key found", true},
        {"You are not logged in.", true},
        {"git@host: Permission denied (publickey).", true},
        {"user@host: Permission denied (publickey,password,keyboard-interactive).", true},
        {"Permission denied", false},
        {"3 tests failed", false},
        {"", false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        EXPECT_EQ(CLIExit::looksUnavailable(testCase.text), testCase.unavailable);
    }
}

}  // namespace
