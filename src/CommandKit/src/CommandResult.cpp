/*
 * Offers captured standard output without surrounding white space and line breaks.
 */
#include "CommandKit/CommandResult.h"

#include "PlatformKit/Text.h"

using namespace CommandKit;

std::string CommandResult::trimmedStdout() const
{
    return PlatformKit::trimWhitespaceAndNewlines(stdout);
}
