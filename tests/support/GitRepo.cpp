/*
 * Runs git synchronously for tests.
 */
#include "GitRepo.h"

#include "CommandKit/CommandKitSync.h"

#include <gtest/gtest.h>

std::string TestSupport::git(const std::string& repo, std::vector<std::string> arguments)
{
    // Placed first because git accepts -C and -c only before the subcommand.
    arguments.insert(arguments.begin(), {"-C", repo, "-c", "user.name=t", "-c", "user.email=t@example.com"});
    const auto result = CommandKit::CommandKitSync::run("/usr/bin/git", arguments, 30.0);
    // Not fatal: the output is still returned.
    EXPECT_EQ(result.exitCode, 0) << result.stderr;
    return result.trimmedStdout();
}
