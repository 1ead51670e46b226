// The keyboard focus, reached with Tab, looks like no other state: around a plain chip
// and around a selected one (a highlighted button) it is a ring of its own, which
// neither the selected chip nor the plain one shows without the focus.

#include "HubFixture.h"
#include "QmlHarness.h"
#include "WindowInputFixture.h"

#include <QImage>
#include <QQuickItem>

#include <gtest/gtest.h>

#include <cmath>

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

    /// The share of the pixels in the rows just above and just below the control (its
    /// rounded ends left out) that are drawn neither in the window's colour nor in the
    /// highlight: a ring that no state of the control itself draws.
    static double ringShare(const QImage& shot, const QQuickItem& control)
    {
        const QColor window = paletteColor(control, "window");
        const QColor highlight = paletteColor(control, "highlight");
        const QRectF frame = control.mapRectToScene(QRectF(0, 0, control.width(), control.height()));
        const int left = static_cast<int>(std::ceil(frame.left())) + 6;
        const int right = static_cast<int>(std::floor(frame.right())) - 6;
        int ring = 0;
        int all = 0;
        for (const int row : {static_cast<int>(std::floor(frame.top())) - 1, static_cast<int>(std::ceil(frame.bottom()))}) {
            for (int column = left; column < right; ++column) {
                const QColor pixel = shot.pixelColor(column, row);
                ++all;
                if (distance(pixel, window) > 120 && distance(pixel, highlight) > 120) {
                    ++ring;
                }
            }
        }
        return all > 0 ? static_cast<double>(ring) / all : 0;
    }
};

}  // namespace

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
    }
}
