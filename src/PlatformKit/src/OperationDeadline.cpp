/*
 * Counts down a time budget on the steady clock, dividing elapsed time by the session's scale.
 */
#include "PlatformKit/OperationDeadline.h"

using namespace PlatformKit;

OperationDeadline::OperationDeadline(const URLSession& session, double seconds)
    : m_start(std::chrono::steady_clock::now())
    , m_seconds(seconds)
    , m_scale(session.deadlineScale())
{
}

// Goes negative once overdue: 10 seconds at scale 2 leave -1 after 22.
double OperationDeadline::remainingSeconds() const
{
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - m_start;
    return m_seconds - elapsed.count() / m_scale;
}
