/*
 * Runs the host subcommands inside the test's own process, with standard output and error captured
 * and a CommandExit turned into a plain result.
 */
#include "HostCLIRun.h"

#include "DorvaleCLI/CommandExit.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

DorvaleCLITest::HostOutcome DorvaleCLITest::runHost(const DorvaleCLI::FennexHostCLI& host,
                                                    const std::vector<std::string>& rest,
                                                    DorvaleCLI::CLIServices& services)
{
    std::ostringstream captured;
    std::streambuf* const saved = std::cout.rdbuf(captured.rdbuf());
    // Error lines are written to the descriptor itself, past std::cerr.
    testing::internal::CaptureStderr();
    HostOutcome outcome;
    try {
        outcome.handled = host.handle(rest, services);
    } catch (const DorvaleCLI::CommandExit& exit) {
        // An exit counts as handled: the subcommand was recognised and ended the command itself.
        outcome.handled = true;
        outcome.status = exit.status();
    }
    // std::cout gets its buffer back before `captured` is destroyed.
    std::cout.rdbuf(saved);
    outcome.err = testing::internal::GetCapturedStderr();
    outcome.out = captured.str();
    return outcome;
}
