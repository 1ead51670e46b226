/*
 * Sets up a signed-in model against a scripted server and opens the product sheet in a window for
 * tests to read and drive. The constructor records the installs, serves seven products whose
 * details, heroes and files range from complete to broken, blank or absent, and signs in last.
 * openSheet keeps its window in m_window; the lookups, clicks and waits work on that window, so it
 * must have succeeded first.
 */
#include "ProductDetailFixture.h"

#include <QQuickItem>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace DorvaleTest;

namespace {

std::string productItem(std::int64_t id, const std::string& name, bool bundle, bool hero, nlohmann::json extra = {})
{
    nlohmann::json product = {{"id", id}, {"name", name}, {"platforms", {"mac", "linux"}}};
    // The default is null, and update() throws on anything but an object. A key in extra replaces
    // one of the same name set above.
    if (extra.is_object()) {
        product.update(extra);
    }
    nlohmann::json item = {{"product", product}};
    item["bundle"] = bundle ? nlohmann::json{{"available", true}, {"sha256", "00"}, {"size", 100}}
                            : nlohmann::json{{"available", false}};
    if (hero) {
        item["hero_path"] = "hero.png";
    }
    return item.dump();
}

}  // namespace

ProductDetailFixture::ProductDetailFixture()
    : m_model(setupWithInstalls())
{
    serveCatalogue({
        productItem(42, htmlName, true, true,
                    {{"description", "A ledger for small shops"},
                     {"runtime", "native"},
                     {"type_label", "Desktop app"},
                     {"install_assets",
                      {{{"platform", "mac"}, {"label", "macOS"}, {"path", "guides/mac.md"}},
                       {{"platform", "linux"}, {"label", "Linux"}, {"path", "guides/linux.md"}}}}}),
        productItem(7, "Plain", false, false, {{"description", "Tiny"}}),
        productItem(8, "Hero only", true, true),
        productItem(9, "Broken hero", true, true),
        productItem(10, "Kept", true, false),
        productItem(11, "Outdated", true, false),
        productItem(12, "Local only", false, false),
    });
    const auto asset = [this](std::int64_t id, const std::string& path, const std::string& body,
                              const std::string& type) {
        m_server.reply("GET", "/api/products/" + std::to_string(id) + "/content-assets/" + path,
                       TestSupport::ScriptedReply{.body = body, .contentType = type});
    };
    const auto detail = [this](std::int64_t id, const nlohmann::json& body) {
        m_server.reply("GET", "/api/products/" + std::to_string(id) + "/detail",
                       TestSupport::ScriptedReply{.body = body.dump()});
    };
    // shots/missing.png is listed without a caption and gets no reply below, unlike
    // shots/broken.png, which arrives as text labelled image/png.
    detail(42, {{"detail_html", "<p>Keeps the books of a small shop &amp; its stock.</p><ul><li>Invoices</li></ul>"},
                {"ai_prompt_path", "prompt.md"},
                {"usage_path", "usage.md"},
                {"architecture_path", "arch.md"},
                {"gallery",
                 {{{"path", "shots/one.png"}, {"caption", "The ledger"}},
                  {{"path", "shots/broken.png"}, {"caption", ""}},
                  {{"path", "shots/missing.png"}}}}});
    serveHero(42, png(600, 300));
    asset(42, "guides/mac.md", guide, "text/markdown");
    asset(42, "prompt.md", prompt, "text/markdown");
    asset(42, "usage.md", "Open the app and pick *a shop*.", "text/markdown");
    asset(42, "arch.md", "   \n", "text/markdown");
    asset(42, "shots/one.png", png(800, 500).toStdString(), "image/png");
    asset(42, "shots/broken.png", "this is not a picture", "image/png");
    // An explicit empty object, because a default json value would be sent as null.
    detail(7, nlohmann::json::object());
    detail(8, nlohmann::json::object());
    serveHero(8, png(300, 200));
    detail(9, nlohmann::json::object());
    for (const std::int64_t installed : {10, 11, 12}) {
        detail(installed, nlohmann::json::object());
    }
    // Product 9 promises a hero as 42 and 8 do, but gets text that does not decode as an image.
    serveHero(9, "no picture here");
    // Comes last, so the catalogue and the replies above are in place when the signed-in model
    // asks for them.
    signIn(m_model);
}

ProductDetailFixture::~ProductDetailFixture()
{
    // The pictures' textures go with the next window's first frame; a test that ends with
    // a sheet showing pictures would otherwise leave them behind (LSan).
    m_harness = std::make_unique<QmlHarness>();
    if (QQuickWindow* blank = m_harness->loadText("import QtQuick\nWindow { width: 10; height: 10 }")) {
        QmlHarness::show(*blank);
    }
    // Dropped here and not with the members, so QML lets go of m_model while the model still
    // exists.
    m_harness.reset();
    QmlHarness::settle();
}

// Product 10 is recorded with the same 00 that the catalogue gives as its bundle's sha256, 11 with
// a different value, and 12 with a value although it has no bundle available: a current, an
// outdated and a local-only install.
Dorvale::AppModelSetup ProductDetailFixture::setupWithInstalls()
{
    // The model reads the installation store once, when it is built.
    recordInstall(10, "00");
    recordInstall(11, "old");
    recordInstall(12, "aa");
    return setup();
}

// Returns null when the QML does not load. With waitForLoad false it returns right after showing,
// so a test can look at the loading state. A load of more than 30 seconds is a non-fatal failure,
// and the window is still returned.
QQuickWindow* ProductDetailFixture::openSheet(std::int64_t productId, bool waitForLoad)
{
    // The module's QML types are found through its qmldir at qrc:/Dorvale.
    m_harness->engine().addImportPath(QStringLiteral("qrc:/"));
    m_window = m_harness->loadText(R"(
import QtQuick
import QtQuick.Controls
import Dorvale
ApplicationWindow {
    id: host
    required property var model
    required property var productId
    property int dismissals: 0
    width: 780
    height: 640
    color: "white"
    ProductDetailView {
        anchors.fill: parent
        model: host.model
        productId: host.productId
        onDismissed: host.dismissals += 1
    }
})",
                                   {{QStringLiteral("model"), QVariant::fromValue(static_cast<QObject*>(&m_model))},
                                    {QStringLiteral("productId"), QVariant::fromValue<qlonglong>(productId)}});
    if (!m_window) {
        return nullptr;
    }
    QmlHarness::show(*m_window);
    if (waitForLoad) {
        EXPECT_TRUE(QmlHarness::waitFor([this] { return view().value("state").toString() != "loading"; }, 30000));
        waitForImages();
    }
    return m_window;
}

QObject* ProductDetailFixture::sheet() const
{
    return QmlHarness::find(*m_window, QStringLiteral("productDetail"));
}

QVariantMap ProductDetailFixture::view() const
{
    QObject* found = sheet();
    return found ? found->property("view").toMap() : QVariantMap();
}

// Sets the property instead of clicking the tab, and needs an open sheet. The new tab may bring in
// pictures, hence the wait.
void ProductDetailFixture::selectTab(const QString& tab)
{
    sheet()->setProperty("tab", tab);
    QmlHarness::settle();
    waitForImages();
}

// Settles first so that items just created can start loading, then polls until no image is
// loading. An image that failed counts as done, so broken and missing pictures do not hold up the
// wait. Running past 60 seconds is a non-fatal failure.
void ProductDetailFixture::waitForImages()
{
    const auto loading = [this] {
        // Popups' items live in the window's overlay.
        QList<QQuickItem*> items = m_window->contentItem()->findChildren<QQuickItem*>();
        items += m_window->findChildren<QQuickItem*>();
        for (QQuickItem* item : items) {
            if (item->inherits("QQuickImage") && item->property("status").toInt() == 2 /* Image.Loading */) {
                return true;
            }
        }
        return false;
    };
    QmlHarness::settle();
    EXPECT_TRUE(QmlHarness::waitFor([&] { return !loading(); }, 60000));
    QmlHarness::settle();
}

// After the harness's own lookup, the item tree is searched level by level, so of several items
// with one name the one nearest the root is found.
QObject* ProductDetailFixture::object(const QString& objectName) const
{
    if (QObject* found = QmlHarness::find(*m_window, objectName)) {
        return found;
    }
    // Items a repeater creates have no object parent; walk the item tree from the root,
    // which holds the overlay of the popups too.
    QQuickItem* root = m_window->contentItem();
    while (root->parentItem()) {
        root = root->parentItem();
    }
    QList<QQuickItem*> pending{root};
    while (!pending.isEmpty()) {
        QQuickItem* item = pending.takeFirst();
        if (item->objectName() == objectName) {
            return item;
        }
        pending += item->childItems();
    }
    return nullptr;
}

// A missing object fails the test without ending it and gives an empty string.
QString ProductDetailFixture::text(const QString& objectName) const
{
    QObject* found = object(objectName);
    if (!found) {
        ADD_FAILURE() << "no object named " << objectName.toStdString();
        return {};
    }
    return found->property("text").toString();
}

// A missing object counts as not visible and is no failure, so a test can ask for something QML
// has not created.
bool ProductDetailFixture::visible(const QString& objectName) const
{
    QObject* found = object(objectName);
    return found && found->property("visible").toBool();
}

// Emits clicked without a pointer, so it does not show that a person could reach the object. The
// assertions leave only this method: the caller goes on after a failure.
void ProductDetailFixture::click(const QString& objectName)
{
    QObject* found = object(objectName);
    ASSERT_NE(found, nullptr) << objectName.toStdString();
    ASSERT_TRUE(QMetaObject::invokeMethod(found, "clicked"));
    QmlHarness::settle();
}
