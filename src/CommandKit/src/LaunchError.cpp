/*
 * Builds the launch exception, taking its message from the platform's text for the errno value.
 */
#include "CommandKit/LaunchError.h"

#include "ChildProcess.h"

using namespace CommandKit;

LaunchError::LaunchError(int errorNumber, Kind kind)
    : std::runtime_error(Detail::errorText(errorNumber))
    , m_errorNumber(errorNumber)
    , m_kind(kind)
{
}
