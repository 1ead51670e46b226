/*
 * Builds the exceptions with which a command ends early, each pairing a kind with an exit status.
 * Usage errors and refusals share one status, so the kind alone separates them.
 */
#include "DorvaleCLI/CommandExit.h"

using namespace DorvaleCLI;

CommandExit::CommandExit(Kind kind, std::int32_t status, const std::string& message)
    : std::runtime_error(message)
    , m_kind(kind)
    , m_status(status)
{
}

CommandExit CommandExit::usage(const std::string& message)
{
    return CommandExit(Kind::usage, exitUsage, message);
}

CommandExit CommandExit::refused(const std::string& message)
{
    return CommandExit(Kind::refused, exitUsage, message);
}

CommandExit CommandExit::failure(const std::string& message)
{
    return CommandExit(Kind::failure, exitFailure, message);
}

// The message is made from the number, so status 1 gives "exit 1".
CommandExit CommandExit::withStatus(std::int32_t status)
{
    return CommandExit(Kind::status, status, "exit " + std::to_string(status));
}
