/*
 * Tests the symbol set and the copy button built on it. The symbol tests gather the names used in
 * the QML sources and the view rules, then paint each known symbol off screen and compare the
 * pixels. The button tests load a small QML view, click it with a simulated mouse and read back
 * the clipboard and the properties of named child items. Every view needs its harness, and the
 * button views also a localization object that outlives them.
 */
#include "KitViewSupport.h"

#include "QuickFixture.h"

#include "SymbolPainter.h"

#include "DorvaleViewRules/Hub.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

using namespace DorvaleTest;

namespace {

/// The symbol drawn alone on a transparent 48 × 48 image.
QImage drawn(const QString& name)
{
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    Dorvale::Symbols::paint(painter, QRectF(0, 0, 48, 48), name, Qt::black);
    // Painting has to be finished before the image is handed to the caller.
    painter.end();
    return image;
}

// Counts the pixels with an alpha above 64 of 255, so the faint edges left by smoothing do not
// pass for a drawn symbol.
int inkedPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += qAlpha(image.pixel(x, y)) > 64 ? 1 : 0;
        }
    }
    return count;
}

/// Every symbol name the application's views and view rules ask for.
std::set<std::string> symbolNamesInUse()
{
    std::set<std::string> names;
    // Every dotted quoted word on a line that sets a symbol's name.
    const std::regex quoted(R"re("([a-z0-9]+(?:\.[a-z0-9]+)+)")re");
    // The character before "name:" may be neither a dot nor a word character. An indented name:
    // "doc.on.doc" passes, while Accessible.name: and filename: do not.
    const std::regex symbolName(R"re((^|[^.\w])name:)re");
    // The build supplies the folders as one string with | between them.
    std::stringstream folders(DORVALE_QML_DIRS);
    for (std::string folder; std::getline(folders, folder, '|');) {
        // Only files directly in the folder are read, not those in subfolders. A folder that does
        // not exist throws, so a wrong path fails the test instead of shortening the list.
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            std::ifstream file(entry.path());
            std::string line;
            while (std::getline(file, line)) {
                // A symbol's own `name`, not an attached one such as Accessible.name.
                if (!std::regex_search(line, symbolName)) {
                    continue;
                }
                // One line can hold several names, as a conditional does, and each match is taken.
                // Group 1 is the name without its quotes.
                for (std::sregex_iterator it(line.begin(), line.end(), quoted), end; it != end; ++it) {
                    names.insert((*it)[1]);
                }
            }
        }
    }
    for (const auto section : DorvaleViewRules::Hub::allSections) {
        names.insert(std::string(DorvaleViewRules::Hub::iconName(section)));
    }
    for (const char* status : {"pass", "fail", "missing", "warn", "skip"}) {
        names.insert(std::string(DorvaleViewRules::Hub::gateLook(status).icon));
    }
    // The scan needs a dot inside the quotes, so single words such as "checkmark", "photo" and
    // "tray" can only come from here or from the view rules.
    for (const char* used : {"checkmark", "doc.on.doc", "photo", "square.grid.2x2", "list.bullet", "tray",
                             "person.crop.circle.badge.questionmark", "person.crop.circle.badge.exclamationmark",
                             "folder.badge.questionmark", "clock.arrow.circlepath", "exclamationmark.triangle.fill"}) {
        names.insert(used);  // named by the panes' designs
    }
    return names;
}

}  // namespace

TEST(SymbolsTest, EverySymbolInUseIsDrawnAndDistinct)
{
    const std::set<std::string> inUse = symbolNamesInUse();
    // The handwritten list has 11 names, so 15 cannot be reached unless the scan or the view rules
    // add at least four more.
    EXPECT_GE(inUse.size(), 15u);
    for (const std::string& name : inUse) {
        EXPECT_TRUE(Dorvale::Symbols::has(QString::fromStdString(name))) << name << " is not in the symbol set";
    }
    // This picture is kept for the loop below: a listed symbol that looks the same has no drawing
    // of its own.
    const QImage placeholder = drawn(QStringLiteral("no.such.symbol"));
    EXPECT_GT(inkedPixels(placeholder), 0) << "an unknown name still shows something";
    std::set<QByteArray> seen;
    for (const QString& name : Dorvale::Symbols::names()) {
        SCOPED_TRACE(name.toStdString());
        const QImage image = drawn(name);
        EXPECT_GT(inkedPixels(image), 40);
        EXPECT_NE(image, placeholder);
        // The bytes are copied, so the set stays valid after the image is gone. All images share
        // one size and format, so equal bytes mean equal pictures; insert then reports false in
        // second.
        const QByteArray bytes(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
        EXPECT_TRUE(seen.insert(bytes).second) << "drawn like another symbol";
    }
}

// The sheet is mostly there to be looked at: it shows each symbol with its name, in three colours
// that repeat by index, so 0 and 3 are both green. The assertions cover just the loading and one
// cell, found through the object name "symbol-" plus the symbol's name.
TEST(SymbolsTest, SheetOfTheSetInItsColours)
{
    QmlHarness harness;
    QQuickWindow* window = loadKitView(harness, R"(
    property var names: []
    Flow {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10
        Repeater {
            model: root.names
            Column {
                id: cell
                required property string modelData
                required property int index
                width: 100
                SymbolImage {
                    objectName: "symbol-" + cell.modelData
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 32; height: 32
                    name: cell.modelData
                    color: cell.index % 3 === 0 ? "#2e9d3a" : (cell.index % 3 === 1 ? "#d9822b" : "#333333")
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    font.pixelSize: 9
                    wrapMode: Text.WrapAnywhere
                    text: cell.modelData
                }
            }
        }
    })",
                                          {{QStringLiteral("names"), Dorvale::Symbols::names()}}, 760, 560);
    ASSERT_NE(window, nullptr);
    QmlHarness::show(*window);
    QObject* check = findObject(*window, QStringLiteral("symbol-checkmark"));
    ASSERT_NE(check, nullptr);
    EXPECT_TRUE(check->property("known").toBool());
    QmlHarness::screenshot(*window, "symbols-sheet");
}

namespace {

class CopyButtonViewTest : public QuickFixture {
protected:
    // Builds a view around one button, with the given text pasted in at %1 as further QML
    // properties. The localization is passed as a plain object pointer, so callers declare it
    // before the harness; locals are destroyed in reverse order and it goes last.
    QQuickWindow* load(QmlHarness& harness, KitLocalization& localization, const QString& attributes)
    {
        return loadKitView(harness, QStringLiteral(R"(
    property var loc: null
    CopyButton {
        x: 20; y: 20
        loc: root.loc
        %1
    })").arg(attributes),
                           {{QStringLiteral("loc"), QVariant::fromValue<QObject*>(&localization.loc)}}, 260, 80);
    }
    // Clicks the middle of the button, mapped from its own coordinates to those of the scene,
    // which the mouse event uses. A failed assertion here leaves only this helper; the calling
    // test goes on.
    static void press(QQuickWindow& window)
    {
        auto* button = qobject_cast<QQuickItem*>(findObject(window, QStringLiteral("copyButton")));
        ASSERT_NE(button, nullptr);
        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
    }
};

}  // namespace

TEST_F(CopyButtonViewTest, CopiesConfirmsAndResetsInBothLanguages)
{
    struct Language {
        const char* code;
        const char* copyHelp;
        const char* copiedHelp;
    };
    for (const Language& language : {Language{"ko", "클립보드에 복사", "복사 완료"}, Language{"en", "Copy to clipboard", "Copied"}}) {
        SCOPED_TRACE(language.code);
        KitLocalization localization(m_home.path());
        ASSERT_TRUE(localization.loc.setLanguage(QString::fromLatin1(language.code)));
        QmlHarness harness;
        // 0.6 has to last through the checks made right after the click and still be short enough
        // to wait out.
        QQuickWindow* window =
            load(harness, localization, R"(copyText: "dorvale install 7"; label: "설치 명령"; successDuration: 0.6)");
        ASSERT_NE(window, nullptr);
        QmlHarness::show(*window);
        // The clipboard is shared by the whole process and still holds the copied text from the
        // previous language, so without this the check after the click could pass with nothing
        // copied.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));

        EXPECT_EQ(property(*window, "copyButtonCaption", "text").toString(), QStringLiteral("설치 명령"));
        EXPECT_EQ(property(*window, "copyButtonSymbol", "name").toString(), "doc.on.doc");
        EXPECT_EQ(property(*window, "copyButton", "helpText").toString(), QString::fromUtf8(language.copyHelp));
        QmlHarness::screenshot(*window, std::string("copy-button-") + language.code + "-idle");

        press(*window);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("dorvale install 7"));
        ASSERT_TRUE(property(*window, "copyButton", "copied").toBool());
        // This caption is the same in both languages; of the texts checked here, only the help
        // text follows the language.
        EXPECT_EQ(property(*window, "copyButtonCaption", "text").toString(), QStringLiteral("복사됨"));
        EXPECT_EQ(property(*window, "copyButtonSymbol", "name").toString(), "checkmark");
        EXPECT_EQ(property(*window, "copyButton", "helpText").toString(), QString::fromUtf8(language.copiedHelp));
        expectHangulInNotoCjk(*window, QStringLiteral("copyButtonCaption"));
        QmlHarness::screenshot(*window, std::string("copy-button-") + language.code + "-copied");

        // The reset comes later by itself, so the test polls for it rather than reading once.
        EXPECT_TRUE(QmlHarness::waitFor([&] { return !property(*window, "copyButton", "copied").toBool(); }));
        EXPECT_EQ(property(*window, "copyButtonCaption", "text").toString(), QStringLiteral("설치 명령"));
        EXPECT_EQ(property(*window, "copyButtonSymbol", "name").toString(), "doc.on.doc");
        // The reset restores the look of the button but leaves the clipboard alone.
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("dorvale install 7"));
    }
}

TEST_F(CopyButtonViewTest, IconOnlyAndOddDurations)
{
    struct Case {
        const char* name;
        const char* attributes;
        bool captionShown;
    };
    // The duration of 30 keeps the copied state from ending during the checks. The caption needs
    // both a label and iconOnly left off, so only the last row shows it.
    const Case cases[] = {
        {"icon only", R"(copyText: "a"; label: "Copy"; iconOnly: true; successDuration: 30)", false},
        {"no label", R"(copyText: "a"; successDuration: 30)", false},
        {"empty text", R"(copyText: ""; label: "Copy"; successDuration: 30)", true},
    };
    KitLocalization localization(m_home.path());
    ASSERT_TRUE(localization.loc.setLanguage(QStringLiteral("ko")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QmlHarness harness;
        QQuickWindow* window = load(harness, localization, QString::fromUtf8(c.attributes));
        ASSERT_NE(window, nullptr);
        QmlHarness::show(*window);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        EXPECT_EQ(property(*window, "copyButtonCaption", "visible").toBool(), c.captionShown);
        press(*window);
        // Copying an empty text still replaces "before", so the last row expects an empty
        // clipboard.
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.captionShown && std::string(c.name) == "empty text" ? "" : "a");
        EXPECT_TRUE(property(*window, "copyButton", "copied").toBool());
        // Being copied does not bring out a hidden caption; the confirmation then lies in the
        // symbol and the help text.
        EXPECT_EQ(property(*window, "copyButtonCaption", "visible").toBool(), c.captionShown);
        EXPECT_EQ(property(*window, "copyButton", "helpText").toString(), QStringLiteral("복사 완료"));
    }

    // A zero, negative or non-finite duration shows the check mark and ends it at once.
    for (const char* duration : {"0", "-2", "Infinity", "NaN"}) {
        SCOPED_TRACE(duration);
        QmlHarness harness;
        // The duration is pasted in as a QML expression, where Infinity and NaN are valid global
        // names.
        QQuickWindow* window =
            load(harness, localization, QStringLiteral(R"(copyText: "b"; label: "Copy"; successDuration: %1)").arg(duration));
        ASSERT_NE(window, nullptr);
        QmlHarness::show(*window);
        press(*window);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("b"));
        EXPECT_TRUE(QmlHarness::waitFor([&] { return !property(*window, "copyButton", "copied").toBool(); }));
    }
}
