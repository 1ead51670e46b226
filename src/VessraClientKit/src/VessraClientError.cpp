/*
 * Builds the client's two kinds of exception through factories that compose the full text for
 * what() and keep the bare message and exit code beside it.
 */
#include "VessraClientKit/VessraClientError.h"

#include <utility>

using namespace VessraClientKit;

VessraClientError::VessraClientError(Kind kind, std::int32_t exitCode, std::string message, const std::string& description)
    : std::runtime_error(description)
    , m_kind(kind)
    , m_exitCode(exitCode)
    , m_message(std::move(message))
{
}

VessraClientError VessraClientError::commandFailed(std::int32_t exitCode, std::string message)
{
    // Composed before the message is moved away in the next statement.
    const std::string description = "Vessra CLI 실패(" + std::to_string(exitCode) + "): " + message;
    return VessraClientError(Kind::commandFailed, exitCode, std::move(message), description);
}

VessraClientError VessraClientError::invalidResponse(std::string message)
{
    const std::string description = "Vessra 응답을 읽을 수 없습니다: " + message;
    // The exit code is 0 because this failure concerns the response, not the process.
    return VessraClientError(Kind::invalidResponse, 0, std::move(message), description);
}
