/*
 * Builds CommandResult values by hand, in the order stdout, stderr, exit code, to pin down
 * success, trimming and equality without starting a process.
 */
#include "CommandKit/CommandResult.h"

#include <gtest/gtest.h>

using namespace CommandKit;

namespace {

TEST(CommandResultTest, OnlyExitCodeZeroIsOk)
{
    for (const std::int32_t code : {-1, 1, 15, 127}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE((CommandResult{"", "", code}.ok()));
    }
    EXPECT_TRUE((CommandResult{"", "error text", 0}.ok()));
}

TEST(CommandResultTest, TrimmedStdoutKeepsTheInnerText)
{
    EXPECT_EQ((CommandResult{" \n\t\r\n", "", 0}.trimmedStdout()), "");
    EXPECT_EQ((CommandResult{"  two  words \n", "", 0}.trimmedStdout()), "two  words");
    // These two spaces take three and two bytes in UTF-8, so trimming must recognise whole
    // characters beyond ASCII.
    EXPECT_EQ((CommandResult{"\u2028line\u00A0", "", 0}.trimmedStdout()), "line");
}

TEST(CommandResultTest, ResultsDifferingOnlyInExitCodeAreNotEqual)
{
    EXPECT_NE((CommandResult{"out", "err", 1}), (CommandResult{"out", "err", 2}));
    EXPECT_EQ((CommandResult{"out", "err", 1}), (CommandResult{"out", "err", 1}));
}

}  // namespace
