/*
 * Builds the two kinds of read error through named factories; each makes the what() text before
 * moving its argument into the detail, since the move may leave that string empty.
 */
#include "StateMirrorKit/StateMirrorReadError.h"

#include <utility>

using namespace StateMirrorKit;

StateMirrorReadError::StateMirrorReadError(Kind kind, std::string detail, const std::string& text)
    : std::runtime_error(text), m_kind(kind), m_detail(std::move(detail))
{
}

StateMirrorReadError StateMirrorReadError::missing(std::string path)
{
    const std::string text = "No state mirror file at " + path;
    return {Kind::missing, std::move(path), text};
}

StateMirrorReadError StateMirrorReadError::malformed(std::string message)
{
    const std::string text = message;
    return {Kind::malformed, std::move(message), text};
}
