/*
 * Checks the QML test harness itself: which Qt messages count as QML's, that a QML warning fails a
 * test, and that a window loaded from text can be shown, clicked, read by object name and grabbed
 * to an image. Each test that loads a window keeps its own harness in scope for as long as it uses
 * that window.
 */
#include "QmlHarness.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QQuickWindow>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>

#include <vector>

using namespace DorvaleTest;

TEST(QmlHarnessTest, TellsQmlMessagesFromOtherQtMessages)
{
    struct Case {
        const char* category;
        const char* file;
        const char* message;
        bool qml;
    };
    // The "default" category appears with both answers, so the category alone cannot decide: the
    // file or a location within the message must.
    const std::vector<Case> cases = {
        {"qml", "", "hello", true},
        {"js", "", "TypeError", true},
        {"qt.qml.binding.removal", "", "binding removed", true},
        {"default", "qrc:/Dorvale/qml/DorvaleHubView.qml", "ReferenceError", true},
        {"default", "", "qrc:/Dorvale/qml/X.qml:4:5: Unable to assign", true},
        {"default", "", "QStandardPaths: XDG_RUNTIME_DIR not set", false},
        {"qt.qpa.fonts", "", "font not found", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(isQmlMessage(c.category, c.file, c.message), c.qml);
    }
}

TEST(QmlHarnessTest, AQmlWarningFailsTheTest)
{
    // Passes only on exactly one non-fatal failure containing this text. The harness lives and
    // dies inside the block, so a failure reported from its destructor is caught too.
    EXPECT_NONFATAL_FAILURE(
        {
            QmlHarness harness;
            harness.loadText("import QtQuick\nWindow { title: missingThing.name }");
        },
        "QML warning");
}

TEST(QmlHarnessTest, DrivesAViewAndGrabsItToPng)
{
    QmlHarness harness;
    QQuickWindow* window = harness.loadText(R"(
import QtQuick
import QtQuick.Controls
Window {
    width: 320; height: 200
    property int presses: 0
    Button { objectName: "pressMe"; text: "Press"; width: 120; height: 40; onClicked: presses += 1 }
    Label { objectName: "count"; y: 60; text: "pressed " + presses }
})",
                                            {{QStringLiteral("presses"), 2}});
    ASSERT_NE(window, nullptr);
    QmlHarness::show(*window);
    // The initial property 2 replaces the declared 0, so the single click below must give 3.
    EXPECT_EQ(QmlHarness::text(*window, "count"), "pressed 2");

    // The button fills 120 by 40 from the window's corner, so this is its centre.
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(60, 20));
    EXPECT_TRUE(QmlHarness::waitFor([&] { return QmlHarness::text(*window, "count") == "pressed 3"; }));

    const QImage image(QString::fromStdString(QmlHarness::screenshot(*window, "harness-button")));
    ASSERT_FALSE(image.isNull());
    // Compares logical sizes: 640 by 400 at ratio 2 also gives 320 by 200.
    EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(320, 200));
}

TEST(QmlHarnessTest, HangulRendersInNotoCjk)
{
    QmlHarness harness;
    QQuickWindow* window = harness.loadText(R"(
import QtQuick
Window {
    width: 360; height: 80; color: "white"
    Text { objectName: "hangul"; x: 10; y: 10; font.pixelSize: 28; text: "도르베일 허브 설정" }
})");
    ASSERT_NE(window, nullptr);
    QmlHarness::show(*window);
    QmlHarness::screenshot(*window, "hangul");

    const QFont font = QmlHarness::find(*window, "hangul")->property("font").value<QFont>();
    // Laying the text out again in the item's font exposes the fonts really used, fallbacks
    // included, which the requested family would not show.
    QTextLayout layout(QmlHarness::text(*window, "hangul"), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    ASSERT_FALSE(runs.isEmpty());
    for (const QGlyphRun& run : runs) {
        const QString family = run.rawFont().familyName();
        SCOPED_TRACE(family.toStdString());
        EXPECT_TRUE(family.contains(u"Noto") && family.contains(u"CJK"));
        for (const quint32 glyph : run.glyphIndexes()) {
            // Glyph index 0 is a font's missing-character glyph.
            EXPECT_NE(glyph, 0u) << "a Hangul character has no glyph";
        }
    }
}
