#pragma once

#include "PlatformKit/URLSession.h"

#include <chrono>

namespace PlatformKit {

/// One time limit on an operation that makes several requests through one session
/// (attempts, fall-back endpoints), counted from construction. It is kept in the
/// session's seconds, which a test session runs faster (URLSession::deadlineScale), so
/// that what is left can be each request's whole-exchange limit (resourceTimeout): then
/// no answer, however slowly it trickles, holds the operation past the limit.
class OperationDeadline final {
public:
    OperationDeadline(const URLSession& session, double seconds);

    /// Seconds left, in the session's seconds; zero or less once the limit has passed.
    [[nodiscard]] double remainingSeconds() const;

private:
    std::chrono::steady_clock::time_point m_start;
    double m_seconds;
    double m_scale;
};

}  // namespace PlatformKit
