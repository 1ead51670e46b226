/*
 * Drives a copy button without a window or a clock. A fake pasteboard records what is copied, and
 * press returns the delay after which the confirmation should end, so the test plays the timer by
 * calling timerEnded itself. Caption, symbol and tooltip are read before and after to follow the
 * change to the confirmed state and back.
 */
#include "ClipboardActionUIKit/CopyButton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace ClipboardActionUIKit;
using namespace std::chrono_literals;

namespace {

// Keeps each text in order, so repeated and empty copies stay visible.
class FakePasteboard final : public Pasteboard {
public:
    void setPlainText(const std::string& text) override { contents.push_back(text); }
    std::vector<std::string> contents;
};

}  // namespace

TEST(CopyButtonTest, APressCopiesConfirmsAndTheTimerResets)
{
    FakePasteboard pasteboard;
    CopyButton button("brew install varn", "설치 명령", false, 1.5);
    EXPECT_EQ(button.caption(), "설치 명령");
    EXPECT_EQ(button.symbol(), "doc.on.doc");
    EXPECT_EQ(button.helpKey(), "클립보드에 복사");

    EXPECT_EQ(button.press(pasteboard), 1500ms);
    EXPECT_EQ(pasteboard.contents, std::vector<std::string>{"brew install varn"});
    EXPECT_TRUE(button.copied());
    EXPECT_EQ(button.caption(), "복사됨");
    EXPECT_EQ(button.symbol(), "checkmark");
    EXPECT_TRUE(button.symbolIsGreen());
    EXPECT_EQ(button.helpKey(), "복사 완료");

    // Two quick presses: the first timer ends the confirmation, the second changes nothing.
    (void)button.press(pasteboard);
    button.timerEnded();
    EXPECT_FALSE(button.copied());
    button.timerEnded();
    EXPECT_EQ(button.caption(), "설치 명령");
}

TEST(CopyButtonTest, IconOnlyOrUnlabelledButtonsShowNoCaption)
{
    FakePasteboard pasteboard;
    for (const auto& [label, iconOnly] : {std::pair<std::optional<std::string>, bool>{"Copy", true},
                                          std::pair<std::optional<std::string>, bool>{std::nullopt, false}}) {
        CopyButton button("", label, iconOnly, 0);
        EXPECT_EQ(button.caption(), std::nullopt);
        // A zero delay still copies and confirms; the button stays confirmed until timerEnded is
        // called.
        EXPECT_EQ(button.press(pasteboard), 0ns);
        EXPECT_EQ(button.caption(), std::nullopt);
        EXPECT_EQ(button.helpKey(), "복사 완료");  // the tooltip still changes
    }
    EXPECT_EQ(pasteboard.contents, (std::vector<std::string>{"", ""}));  // empty text is still put there
}

TEST(CopyButtonTest, UnusableDurationsCountAsZero)
{
    const double infinity = std::numeric_limits<double>::infinity();
    // Fractions of a nanosecond are cut off, not rounded: 1.0000000019 s is 1000000001.9 ns and
    // gives 1000000001. Negative, infinite and NaN values give zero.
    const std::vector<std::pair<double, std::chrono::nanoseconds>> cases = {
        {0.2, 200ms}, {1e-10, 0ns}, {1.0000000019, 1000000001ns}, {-1, 0ns}, {-infinity, 0ns},
        {infinity, 0ns}, {std::nan(""), 0ns},
    };
    for (const auto& [seconds, expected] : cases) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(CopyButton::timerDelay(seconds), expected);
    }
    // Converting a double that does not fit the integer type is undefined in C++, so a value this
    // large has to be limited before the conversion.
    EXPECT_GT(CopyButton::timerDelay(1e300), std::chrono::hours(24 * 365));  // capped, not overflowed
}
