/*
 * Holds the copy button's logic without any timer of its own: the delay is worked out once at
 * construction, and each press returns it for the caller to schedule.
 */
#include "ClipboardActionUIKit/CopyButton.h"

#include <cmath>
#include <limits>

using namespace ClipboardActionUIKit;

CopyButton::CopyButton(std::string text, std::optional<std::string> label, bool iconOnly, double successDuration)
    : m_text(std::move(text)), m_label(std::move(label)), m_iconOnly(iconOnly), m_delay(timerDelay(successDuration))
{
}

std::chrono::nanoseconds CopyButton::timerDelay(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0) {
        return std::chrono::nanoseconds(0);
    }
    // For example, 1.5 seconds gives 1,500,000,000 ns. A huge finite input may become infinity
    // here, which the minimum below still caps.
    const double nanoseconds = std::trunc(seconds * 1e9);
    // Past this the conversion would overflow; nobody waits that long anyway.
    constexpr double limit = static_cast<double>(std::numeric_limits<std::int64_t>::max() / 2);
    return std::chrono::nanoseconds(static_cast<std::int64_t>(std::min(nanoseconds, limit)));
}

std::optional<std::string> CopyButton::caption() const
{
    if (m_iconOnly || !m_label) {
        return std::nullopt;
    }
    return m_copied ? std::string(copiedCaption) : *m_label;
}

std::chrono::nanoseconds CopyButton::press(Pasteboard& pasteboard)
{
    // The text goes out first, so an exception from the pasteboard leaves the confirmation state
    // unchanged.
    pasteboard.setPlainText(m_text);
    m_copied = true;
    return m_delay;
}
