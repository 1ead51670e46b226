// The icons of fleet apps and developer tools: every fallback through the real icon
// provider (looked up and decoded on its own threads), and the views over the real model.

#include "Dorvale/AppIconProvider.h"
#include "Dorvale/AppIconResolver.h"
#include "Dorvale/AppModel.h"

#include "ActionsFixture.h"
#include "FleetFixture.h"
#include "QmlHarness.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QQuickItem>
#include <QQuickWindow>

#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace Dorvale;
using namespace DorvaleTest;

namespace {

// One flat colour lets a single pixel tell which file was used. The default side of 64 is larger
// than the 40 pixels requested below, so a correct size proves that the picture was scaled.
// Writing can fail when Qt lacks a plugin for the format, hence the format in the message.
QByteArray encoded(QColor color, const char* format, int side = 64)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    EXPECT_TRUE(writer.write(image)) << format << ": " << writer.errorString().toStdString();
    return bytes;
}

// Adds two folders to the temporary home, one for installed bundles and one for the app sources,
// and helpers to fill them. Each test writes only the icons it needs, so a missing file is as
// deliberate as a present one.
class AppIconViewTest : public ActionsFixture {
protected:
    void put(const std::string& path, const QByteArray& bytes)
    {
        // toStdString() keeps the full length, zero bytes included, which binary picture data
        // needs.
        TestSupport::writeTestFile(path, bytes.toStdString());
    }
    /// An installed bundle whose Info.plist names `iconFile` (when given).
    std::string bundle(const std::string& name, const std::optional<std::string>& iconFile)
    {
        std::map<std::string, std::string> keys{{"CFBundleIdentifier", "com.example." + name}};
        if (iconFile) {
            // Without a name the key is left out altogether, not written as an empty string.
            keys["CFBundleIconFile"] = *iconFile;
        }
        // The result is the bundle's path, to which callers append Contents/Resources to place the
        // icon.
        return FleetFixture::writeBundle(m_applications, name, keys);
    }
    /// What the provider answers for the source at 40 pixels, looked up and decoded on
    /// another thread as the provider's own threads do.
    static QImage request(const AppIconProvider& provider, const QString& source)
    {
        // Capturing by reference is fine here because get() blocks until the lookup has ended.
        return std::async(std::launch::async, [&] { return provider.imageFor(source, 40); }).get();
    }

    std::string m_applications = m_home.file("Applications");
    std::string m_root = m_home.file("mono");
};

}  // namespace

TEST_F(AppIconViewTest, EachSourceFallsBackToTheNextAndFinallyToTheGenericIcon)
{
    // The 25 is the length of the text.
    const QByteArray garbage("this is no picture at all", 25);
    // Installed bundles.
    put(bundle("Red", "Red.png") + "/Contents/Resources/Red.png", encoded(Qt::red, "png"));
    // The plist says "AppIcon" while the file is AppIcon.icns, so the lookup has to supply the
    // extension.
    put(bundle("Blue", "AppIcon") + "/Contents/Resources/AppIcon.icns", encoded(Qt::blue, "icns"));
    // The plist names an icon that is never written.
    bundle("Missing", "Gone.png");
    put(bundle("Broken", "Broken.png") + "/Contents/Resources/Broken.png", garbage);
    // Sources: an .icns that does not decode before a good .png; a good .icns; nothing.
    const std::string brokenIcns = m_root + "/apps/broken-icns";
    put(brokenIcns + "/Packaging/AppIcon.icns", garbage);
    put(brokenIcns + "/Packaging/AppIcon.png", encoded(Qt::green, "png"));
    const std::string goodIcns = m_root + "/apps/good-icns";
    put(goodIcns + "/Packaging/AppIcon.icns", encoded(Qt::yellow, "icns"));
    // Black is expected in no case: if it turned up, the PNG would have been preferred to a good
    // .icns beside it.
    put(goodIcns + "/Packaging/AppIcon.png", encoded(Qt::black, "png"));
    const std::string bare = m_root + "/apps/bare";
    // Gives the app a source folder without any Packaging folder.
    TestSupport::writeTestFile(bare + "/Sources/main.swift", "");
    // Tools: Ordwin with a picture, Mendle without one.
    put(FleetFixture::writeBundle(m_applications, "Ordwin", {{"CFBundleIconFile", "Ordwin.png"}}) +
            "/Contents/Resources/Ordwin.png",
        encoded(Qt::magenta, "png"));
    // No keys at all, so the bundle is installed but names no icon.
    FleetFixture::writeBundle(m_applications, "Mendle", {});

    using Path = std::optional<std::string>;
    struct Case {
        const char* name;
        QString source;
        std::optional<QColor> colour;  ///< absent: the generic icon
    };
    // An installed bundle decides the matter: when its icon is missing or broken the answer is the
    // generic icon, although goodIcns has a usable one. The sources are consulted only when the
    // bundle is gone or no install path is given, and there a broken .icns gives way to the PNG.
    const std::vector<Case> cases = {
        {"installed png", AppIconProvider::monorepoSource(m_applications + "/Red.app", bare), QColor(Qt::red)},
        {"installed icns named without extension", AppIconProvider::monorepoSource(m_applications + "/Blue.app", bare),
         QColor(Qt::blue)},
        {"installed icon file missing", AppIconProvider::monorepoSource(m_applications + "/Missing.app", goodIcns),
         std::nullopt},
        {"installed icon undecodable", AppIconProvider::monorepoSource(m_applications + "/Broken.app", goodIcns),
         std::nullopt},
        {"gone install, packaging icns", AppIconProvider::monorepoSource(m_applications + "/Gone.app", goodIcns),
         QColor(Qt::yellow)},
        {"undecodable icns, then png", AppIconProvider::monorepoSource(Path(), brokenIcns), QColor(Qt::green)},
        {"sources without icons", AppIconProvider::monorepoSource(Path(), bare), std::nullopt},
        {"no paths", AppIconProvider::monorepoSource(Path(), Path()), std::nullopt},
        {"a tool with its icon", AppIconProvider::toolSource("ordwin"), QColor(Qt::magenta)},
        {"a tool without an icon", AppIconProvider::toolSource("mendle"), std::nullopt},
        {"a tool not installed", AppIconProvider::toolSource("probitt"), std::nullopt},
        {"no tool name", AppIconProvider::toolSource(""), std::nullopt},
        {"a word that is no tool", AppIconProvider::toolSource("bash"), std::nullopt},
        {"a malformed source", QStringLiteral("monorepo/%%%/."), std::nullopt},
    };
    // A tool source carries only the tool's name, so the provider needs this folder to find the
    // bundle.
    AppIconProvider provider(m_applications);
    // Taken before the first request and compared after the last, since earlier tests may have
    // raised the counter.
    const std::size_t guiDecodes = AppIconResolver::guiThreadDecodes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = request(provider, c.source);
        // A null image is the provider's way of saying that it has no picture; drawing the generic
        // icon is left to the view.
        if (!c.colour) {
            EXPECT_TRUE(image.isNull());
            continue;
        }
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(40, 40)) << "decoded to the size shown";
        // The centre lies clear of any blending at the edges, and the flat fill survives scaling,
        // so the colours can be compared exactly.
        EXPECT_EQ(image.pixelColor(20, 20).rgb(), c.colour->rgb());
    }
    EXPECT_EQ(AppIconResolver::guiThreadDecodes(), guiDecodes) << "every icon was decoded off the GUI thread";
}

// Shows the views with the real model behind them: two icons that exist, a file that is no
// picture, an app the fleet does not know and a tool that has no bundle. Each must show either its
// picture or the generic icon, not both and not neither.
TEST_F(AppIconViewTest, TheViewsShowTheFleetAndToolIconsOrTheGenericOne)
{
    FleetFixture::writeApp(m_root, "pendrel-tarko",
                           {{"CFBundleDisplayName", "Pendrel"}, {"CFBundleShortVersionString", "1.0"}});
    FleetFixture::writeApp(m_root, "quill-tarko", {{"CFBundleDisplayName", "Quill"}});
    put(m_root + "/apps/pendrel-tarko/Packaging/AppIcon.png", encoded(Qt::red, "png"));
    // The file exists but cannot be decoded, so this view reaches the generic icon only after a
    // failed attempt.
    put(m_root + "/apps/quill-tarko/Packaging/AppIcon.png", "no picture");
    put(FleetFixture::writeBundle(m_applications, "Ordwin", {{"CFBundleIconFile", "Ordwin.png"}}) +
            "/Contents/Resources/Ordwin.png",
        encoded(Qt::magenta, "png"));

    AppModel model(setup());
    // Set before the refresh, which reads the fleet from this root; the views then find their apps
    // by id.
    model.service().setMonorepoRoot(m_root);
    ASSERT_TRUE(refreshAndWait(model));
    {
        // The inner scope destroys this window and its engine before the blank one is made. The
        // model is declared outside it because the QML holds a bare pointer to it.
        QmlHarness harness;
        // Lets the engine resolve "import Dorvale" from the compiled-in resources.
        harness.engine().addImportPath(QStringLiteral("qrc:/"));
        QQuickWindow* window = harness.loadText(R"(
import QtQuick
import Dorvale
Window {
    id: host
    required property var model
    width: 240
    height: 80
    color: "white"
    Row {
        spacing: 8
        MonorepoAppIcon { appModel: host.model; app: ({ id: "pendrel-tarko" }) }
        MonorepoAppIcon { appModel: host.model; app: ({ id: "quill-tarko" }) }
        MonorepoAppIcon { appModel: host.model; app: ({ id: "not-in-the-fleet" }) }
        ToolAppIcon { appModel: host.model; cli: "ordwin" }
        ToolAppIcon { appModel: host.model; cli: "mendle" }
    }
})",
                                                {{QStringLiteral("model"), QVariant::fromValue(static_cast<QObject*>(&model))}});
        ASSERT_NE(window, nullptr);
        QmlHarness::show(*window);
        // True where a picture is expected. The keys are the object names the views derive from
        // the app id or the tool name.
        const std::map<QString, bool> pictures = {
            {"monorepo-icon-pendrel-tarko", true}, {"monorepo-icon-quill-tarko", false},
            {"monorepo-icon-not-in-the-fleet", false}, {"tool-icon-ordwin", true}, {"tool-icon-mendle", false},
        };
        // Every request has ended once the pictures that exist are shown.
        ASSERT_TRUE(QmlHarness::waitFor([&] {
            return QmlHarness::find(*window, "monorepo-icon-pendrel-tarko")->property("showsImage").toBool() &&
                   QmlHarness::find(*window, "tool-icon-ordwin")->property("showsImage").toBool();
        }));
        // Gives the views without a picture time to take in their answers; the wait above watched
        // only the two that have one.
        QmlHarness::settle();
        for (const auto& [name, picture] : pictures) {
            SCOPED_TRACE(name.toStdString());
            auto* icon = qobject_cast<QQuickItem*>(QmlHarness::find(*window, name));
            ASSERT_NE(icon, nullptr);
            EXPECT_EQ(icon->property("showsImage").toBool(), picture);
            // All five views use the same name for this child, so the search starts at the icon
            // and not at the window.
            auto* generic = qobject_cast<QQuickItem*>(QmlHarness::find(*window, name)->findChild<QObject*>("appIconGeneric"));
            ASSERT_NE(generic, nullptr);
            // The generic icon has to be hidden behind a picture, or it would show through
            // transparent parts.
            EXPECT_EQ(generic->isVisible(), !picture);
        }
        // Taken while the window is still alive, after every view has reached its final state.
        QmlHarness::screenshot(*window, "app-icons");
    }
    // A window's picture textures are released with a later frame: end on a frame without
    // pictures, or LeakSanitizer reports them.
    QmlHarness blank;
    if (QQuickWindow* other = blank.loadText("import QtQuick\nWindow { width: 10; height: 10 }")) {
        QmlHarness::show(*other);
    }
    // Runs the event loop once more so that the blank window's frame is drawn before the harness
    // is destroyed.
    QmlHarness::settle();
}
