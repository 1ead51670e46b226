// The keyboard focus, reached with Tab, looks like no other state: around a plain chip
// and around a selected one (a highlighted button) it is a ring of its own, which
// neither the selected chip nor the plain one shows without the focus, and which leaves
// the selected chip's highlight edge in sight.

#include "HubFixture.h"
#include "QmlHarness.h"
#include "WindowInputFixture.h"

#include <QImage>
#include <QQuickItem>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace Dorvale;
using namespace DorvaleTest;

namespace {

class FocusLookTest : public WindowInputFixture {
protected:
    /// Tabs (forward or back) until the focus is on the control of that name.
    static bool tabTo(QQuickWindow& window, const QString& name, bool forward)
    {
        for (int step = 0; step < 80 && focusName(window) != name; ++step) {
            press(window, forward ? Qt::Key_Tab : Qt::Key_Backtab, forward ? Qt::NoModifier : Qt::ShiftModifier);
        }
        return focusName(window) == name;
    }

    static double distance(const QColor& one, const QColor& other)
    {
        return std::hypot(one.red() - other.red(), one.green() - other.green(), one.blue() - other.blue());
    }

    static QColor paletteColor(const QObject& control, const char* role)
    {
        const auto* palette = control.property("palette").value<QObject*>();
        return palette != nullptr ? palette->property(role).value<QColor>() : QColor();
    }

    /// The share of the pixels in two rows, `offset` rows above the control's top edge and
    /// below its bottom edge (its rounded ends left out), that `counts`.
    template <typename Counts>
    static double rowShare(const QImage& shot, const QQuickItem& control, int offset, Counts counts)
    {
        const QRectF frame = control.mapRectToScene(QRectF(0, 0, control.width(), control.height()));
        const int left = static_cast<int>(std::ceil(frame.left())) + 6;
        const int right = static_cast<int>(std::floor(frame.right())) - 6;
        const int top = static_cast<int>(std::floor(frame.top()));
        const int bottom = static_cast<int>(std::ceil(frame.bottom())) - 1;
        int counted = 0;
        int all = 0;
        for (const int row : {top - offset, bottom + offset}) {
            for (int column = left; column < right; ++column) {
                ++all;
                counted += counts(shot.pixelColor(column, row)) ? 1 : 0;
            }
        }
        return all > 0 ? static_cast<double>(counted) / all : 0;
    }

    /// The share of the pixels in the rows where a chip's ring runs, a little outside the
    /// chip so that its own edge stays drawn, that are drawn neither in the window's colour
    /// nor in the highlight: a ring that no state of the control itself draws.
    static double ringShare(const QImage& shot, const QQuickItem& control)
    {
        const QColor window = paletteColor(control, "window");
        const QColor highlight = paletteColor(control, "highlight");
        return rowShare(shot, control, 3, [&](const QColor& pixel) {
            return distance(pixel, window) > 120 && distance(pixel, highlight) > 120;
        });
    }

    /// The share of the chip's own edge rows drawn nearer the highlight than the window's
    /// text: the selected look.
    static double highlightEdgeShare(const QImage& shot, const QQuickItem& control, const QColor& highlight)
    {
        const QColor text = paletteColor(control, "windowText");
        return rowShare(shot, control, 0, [&](const QColor& pixel) {
            return distance(pixel, highlight) < 110 && distance(pixel, highlight) < distance(pixel, text);
        });
    }

    /// The pixels in the band where a control's ring runs, just outside its edge and over
    /// it, drawn in the window's text colour; what lies further inside (its text) is left out.
    static int ringPixels(const QImage& shot, const QQuickItem& control)
    {
        const QRect frame = control.mapRectToScene(QRectF(0, 0, control.width(), control.height())).toAlignedRect();
        const QRect inner = frame.adjusted(3, 3, -3, -3);
        const QColor text = paletteColor(control, "windowText");
        int counted = 0;
        for (int row = frame.top() - 5; row <= frame.bottom() + 5; ++row) {
            for (int column = frame.left() - 5; column <= frame.right() + 5; ++column) {
                if (shot.rect().contains(column, row) && !inner.contains(column, row)
                    && distance(shot.pixelColor(column, row), text) < 60) {
                    ++counted;
                }
            }
        }
        return counted;
    }
};

}  // namespace

// A window opens with the keyboard on its first control, as a new window of the desktop
// does, and its ring drawn there: a glance shows where the first key goes.
TEST_F(FocusLookTest, TheWindowOpensWithTheRingOnItsFirstControl)
{
    const struct {
        const char* language;
        QSize size;
    } cases[] = {{"en", {860, 560}}, {"ko", {720, 480}}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.language);
        DorvaleApp app(setup());
        QQuickWindow* window = openHub(app, test.size.width(), test.size.height(), test.language);
        ASSERT_NE(window, nullptr);
        // On the control the first Tab reaches from nowhere.
        const auto onFirstControl = [&] {
            const QQuickItem* focused = window->activeFocusItem();
            return focused != nullptr && focused == window->contentItem()->nextItemInFocusChain(true)
                   && focused->property("visualFocus").toBool();
        };
        ASSERT_TRUE(QmlHarness::waitFor(onFirstControl)) << "the keyboard is on " << focusName(*window).toStdString();
        QQuickItem* first = window->activeFocusItem();
        QmlHarness::settle();
        const QImage ringed = window->grabWindow();
        QmlHarness::screenshot(*window, std::string("focus-at-start-") + test.language);

        // The same place with the keyboard elsewhere: the ring is what the focus added.
        QQuickItem sink(window->contentItem());
        sink.forceActiveFocus();
        QmlHarness::settle();
        const QImage plain = window->grabWindow();
        const int perimeter = static_cast<int>(2 * (first->width() + first->height()));
        EXPECT_GT(ringPixels(ringed, *first) - ringPixels(plain, *first), perimeter)
            << "no ring drawn around " << first->objectName().toStdString();
    }
}

TEST_F(FocusLookTest, TheFocusRingsAPlainAndASelectedChipAndNothingElse)
{
    serveInstallable(1);
    DorvaleApp app(setup());
    QQuickWindow* window = openSignedInHub(app);
    ASSERT_NE(window, nullptr);
    const QString selected = QStringLiteral("runtimeChip-all");
    const QString plain = QStringLiteral("runtimeChip-nativeApp");
    ASSERT_TRUE(HubFixture::item(*window, selected)->property("highlighted").toBool());
    ASSERT_FALSE(HubFixture::item(*window, plain)->property("highlighted").toBool());

    struct Case {
        QString focused;
        bool forward;
        QString other;
    };
    const Case cases[] = {{plain, true, selected}, {selected, false, plain}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.focused.toStdString());
        ASSERT_TRUE(tabTo(*window, test.focused, test.forward)) << focusName(*window).toStdString();
        const QImage shot = window->grabWindow();
        QmlHarness::screenshot(*window, "focus-look-" + test.focused.toStdString());
        EXPECT_GT(ringShare(shot, *HubFixture::item(*window, test.focused)), 0.9) << "the focus shows a ring of its own";
        EXPECT_LT(ringShare(shot, *HubFixture::item(*window, test.other)), 0.1) << "no ring without the focus";
        // The selected chip keeps its highlight edge inside the ring; the plain one has none.
        const QColor highlight = paletteColor(*HubFixture::item(*window, selected), "highlight");
        const double edge = highlightEdgeShare(shot, *HubFixture::item(*window, test.focused), highlight);
        if (test.focused == selected) {
            EXPECT_GT(edge, 0.8) << "the selected look shows under the ring";
        } else {
            EXPECT_LT(edge, 0.2) << "a plain chip does not look selected";
        }
    }
}
