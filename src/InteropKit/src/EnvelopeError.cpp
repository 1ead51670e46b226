/*
 * Builds the two kinds of envelope error, keeping the remote message both as its own field and as
 * the what() text.
 */
#include "InteropKit/EnvelopeError.h"

using namespace InteropKit;

EnvelopeError::EnvelopeError(Kind kind, std::string message, const std::string& description)
    : std::runtime_error(description)
    , m_kind(kind)
    , m_message(std::move(message))
{
}

EnvelopeError EnvelopeError::remote(std::string message)
{
    // Copied first, because message is moved from in the next statement.
    const std::string description = message;
    return EnvelopeError(Kind::remote, std::move(message), description);
}

EnvelopeError EnvelopeError::malformed()
{
    return EnvelopeError(Kind::malformed, {}, "malformed interop envelope");
}
