#pragma once

#include "ClipboardActionUIKit/Pasteboard.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace ClipboardActionUIKit {

/// The copy button's state and what it shows: a press puts the text on the pasteboard
/// and shows the copied confirmation until a timer of the success duration ends it.
/// Every press starts its own timer and none is cancelled, so the first timer to end
/// ends the confirmation. The view schedules the timers. Main thread only.
class CopyButton final {
public:
    static constexpr std::string_view copiedCaption = "복사됨";
    static constexpr std::string_view copiedSymbol = "checkmark";
    static constexpr std::string_view copySymbol = "doc.on.doc";
    /// Localizable help keys.
    static constexpr std::string_view copiedHelpKey = "복사 완료";
    static constexpr std::string_view copyHelpKey = "클립보드에 복사";

    CopyButton(std::string text, std::optional<std::string> label, bool iconOnly, double successDuration);

    /// The success duration as the timer uses it: whole nanoseconds by truncation; a
    /// negative or non-finite duration counts as 0, a huge one is capped.
    [[nodiscard]] static std::chrono::nanoseconds timerDelay(double seconds);

    [[nodiscard]] bool copied() const { return m_copied; }
    [[nodiscard]] std::string_view symbol() const { return m_copied ? copiedSymbol : copySymbol; }
    /// Green while copied, else the secondary colour.
    [[nodiscard]] bool symbolIsGreen() const { return m_copied; }
    /// Absent when icon-only or without a label; else "복사됨" while copied, else the label.
    [[nodiscard]] std::optional<std::string> caption() const;
    [[nodiscard]] std::string_view helpKey() const { return m_copied ? copiedHelpKey : copyHelpKey; }

    /// A press: the text onto the pasteboard, the confirmation on; answers the delay
    /// after which the view calls timerEnded().
    [[nodiscard]] std::chrono::nanoseconds press(Pasteboard& pasteboard);
    /// A press's timer ran out (or was cancelled): the confirmation ends.
    void timerEnded() { m_copied = false; }

private:
    std::string m_text;
    std::optional<std::string> m_label;
    bool m_iconOnly;
    std::chrono::nanoseconds m_delay;
    bool m_copied = false;
};

}  // namespace ClipboardActionUIKit
