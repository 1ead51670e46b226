/*
 * Loads pieces of QML in a test window and inspects the objects they make. loadKitView wraps the
 * body in an ApplicationWindow and passes the text to the harness. The lookup helpers all rest on
 * collect, which walks QObject children and visual children together, and all, which removes
 * duplicates. The remaining helpers check fonts, emit signals and set up localized texts.
 */
#include "KitViewSupport.h"

#include "LocalizationKit/Bundle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <QFile>
#include <QFont>
#include <QGlyphRun>
#include <QQuickItem>
#include <QRawFont>
#include <QTextLayout>

using namespace DorvaleTest;

namespace {

/// The modules a kit view may use, each imported when this program links it (its qmldir
/// is then among the resources): a kit's tests link only the kits they show.
QString importsOfLinkedModules()
{
    QString imports;
    for (const char* module : {"Dorvale", "ClipboardActionUIKit", "CredentialPickerKit", "SettingsUIKit", "SymbolKit",
                               "WindowChromeKit"}) {
        if (QFile::exists(QStringLiteral(":/%1/qmldir").arg(QLatin1String(module)))) {
            // Each import ends its own line, so ApplicationWindow starts a fresh line in the
            // template, also when no module is linked.
            imports += QStringLiteral("import %1\n").arg(QLatin1String(module));
        }
    }
    return imports;
}

}  // namespace

QQuickWindow* DorvaleTest::loadKitView(QmlHarness& harness, const QString& body, const QVariantMap& properties,
                                       int width, int height)
{
    // Each arg() call fills the lowest marker left, so width takes %1 and height %2. The body and
    // the imports go in together by one call, so a marker such as %1 inside the body is not
    // replaced.
    const QString text = QStringLiteral(R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
%4ApplicationWindow {
    id: root
    width: %1
    height: %2
    color: "white"
%3
})")
                             .arg(width)
                             .arg(height)
                             .arg(body, importsOfLinkedModules());
    // The modules' QML types are found through their qmldir at qrc:/<module>.
    harness.engine().addImportPath(QStringLiteral("qrc:/"));
    return harness.loadText(text.toUtf8(), properties);
}

// Members are built in the order they are declared, so defaults must stay before loc, whose
// constructor receives it.
KitLocalization::KitLocalization(const std::string& home)
    : defaults(PlatformKit::UserDefaults::standardDomain, home + "/Library/Preferences")
    , loc(*LocalizationKit::Bundle::open(DORVALE_LOCALIZATION_BUNDLE), "app.language", defaults)
{
}

void DorvaleTest::expectHangulInNotoCjk(QQuickWindow& window, const QString& objectName)
{
    QObject* item = findObject(window, objectName);
    ASSERT_NE(item, nullptr) << objectName.toStdString();
    const QString text = item->property("text").toString();
    // Requires a character from the Hangul syllables block, U+AC00 to U+D7A3; without one the font
    // check would say nothing about Korean.
    ASSERT_TRUE(std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3; }))
        << "no Hangul in " << text.toStdString();
    // The text is laid out again with the item's own font, so the check needs no drawn frame. Font
    // fallback splits the line into runs, one font each, and a mixed text may give several.
    QTextLayout layout(text, item->property("font").value<QFont>());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    bool sawNotoCjk = false;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QString family = run.rawFont().familyName();
        // One run in the right font is enough, as Latin letters or digits may come from another.
        sawNotoCjk = sawNotoCjk || (family.contains(u"Noto") && family.contains(u"CJK"));
        for (const quint32 glyph : run.glyphIndexes()) {
            // Glyph 0 is the font's placeholder for a missing character.
            EXPECT_NE(glyph, 0u) << "a character of " << text.toStdString() << " has no glyph in " << family.toStdString();
        }
    }
    EXPECT_TRUE(sawNotoCjk) << "the Hangul of " << text.toStdString() << " is not drawn in Noto CJK";
}

void DorvaleTest::emitIndexSignal(QObject* object, const char* signal, int index)
{
    ASSERT_NE(object, nullptr) << signal;
    // Signals can be invoked by name like slots. The call returns false when the object has no
    // such signal taking one int.
    ASSERT_TRUE(QMetaObject::invokeMethod(object, signal, Q_ARG(int, index))) << signal;
}

namespace {

void collect(QObject* object, const QString& objectName, std::vector<QObject*>& found)
{
    if (object->objectName() == objectName) {
        found.push_back(object);
    }
    for (QObject* child : object->children()) {
        collect(child, objectName, found);
    }
    if (auto* item = qobject_cast<QQuickItem*>(object)) {
        for (QQuickItem* child : item->childItems()) {
            // A visual child that is also a QObject child was already visited by the loop above;
            // skipping it avoids walking its subtree twice.
            if (child->parent() != object) {
                collect(child, objectName, found);
            }
        }
    }
}

std::vector<QObject*> all(QQuickWindow& window, const QString& objectName)
{
    std::vector<QObject*> found;
    collect(window.contentItem(), objectName, found);
    // Objects that live beside the content (non-visual children of the window).
    for (QObject* child : window.children()) {
        if (child != window.contentItem()) {
            collect(child, objectName, found);
        }
    }
    // unique drops only neighbours, so equal pointers must be brought together first. An item can
    // be reached twice when its QObject parent and its visual parent differ. The order left is by
    // address, not by position in the view.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

}  // namespace

QObject* DorvaleTest::findObject(QQuickWindow& window, const QString& objectName)
{
    const auto found = all(window, objectName);
    return found.empty() ? nullptr : found.front();
}

int DorvaleTest::countObjects(QQuickWindow& window, const QString& objectName)
{
    return static_cast<int>(all(window, objectName).size());
}

QVariant DorvaleTest::property(QQuickWindow& window, const QString& objectName, const char* name)
{
    QObject* object = findObject(window, objectName);
    // EXPECT, not ASSERT, because ASSERT cannot be used in a function that returns a value; hence
    // the null test in the next line.
    EXPECT_NE(object, nullptr) << "no object named " << objectName.toStdString();
    return object != nullptr ? object->property(name) : QVariant();
}

QString DorvaleTest::accessibleName(QQuickWindow& window, const QString& objectName)
{
    QObject* object = findObject(window, objectName);
    EXPECT_NE(object, nullptr) << "no object named " << objectName.toStdString();
    if (object == nullptr) {
        return {};
    }
    // Attached Accessible properties live in a separate QObject that is a child of the item. It is
    // recognised by its class name and exists only if the QML uses Accessible on that item.
    for (QObject* child : object->children()) {
        if (QByteArray(child->metaObject()->className()).contains("AccessibleAttached")) {
            return child->property("name").toString();
        }
    }
    return {};
}
