#pragma once

#include "QmlHarness.h"
#include "SoftwareStoreFixture.h"

#include "Dorvale/AppModel.h"

#include <QQuickWindow>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <string>

namespace DorvaleTest {

/// The detail sheet over the real model and facade, against a loopback store whose
/// catalogue holds:
/// - 42: a product named with HTML, with a bundle, a PNG hero, three gallery items (a
///   PNG, bytes that do not decode, one the store does not have), a long description,
///   an install guide with links of several schemes, a Markdown prompt, usage and
///   architecture notes and two install guides;
/// - 7: no bundle, no hero, no gallery, a short summary and no texts;
/// - 8: a bundle and a PNG hero but no gallery;
/// - 9: a hero that does not decode and no gallery;
/// - 10 installed with the current bundle, 11 installed with an older one, 12 installed
///   with no bundle offered (none with a hero or a gallery).
/// Any other id fails to load.
class ProductDetailFixture : public SoftwareStoreFixture {
protected:
    ProductDetailFixture();
    ~ProductDetailFixture() override;

    static constexpr const char* htmlName = "<b>x</b><img src=y>";
    static constexpr const char* prompt = "# Install\nRun **setup** then `varn go`.";
    static constexpr const char* guide =
        "## Steps\nRead **the manual** at [the site](https://example.com/docs), "
        "[mail us](mailto:help@example.com), [plain](http://example.com), "
        "[script](javascript:alert(1)) and [file](file:///etc/passwd).";

    /// Opens the sheet for the product in a window of its own and waits for the load to end.
    QQuickWindow* openSheet(std::int64_t productId, bool waitForLoad = true);
    [[nodiscard]] QObject* sheet() const;
    /// What the sheet shows (the model's answer).
    [[nodiscard]] QVariantMap view() const;
    void selectTab(const QString& tab);
    /// Waits until no picture of the window is still loading.
    void waitForImages();
    /// The object of that name, also among items that views create (repeaters, popups).
    [[nodiscard]] QObject* object(const QString& objectName) const;
    [[nodiscard]] QString text(const QString& objectName) const;
    [[nodiscard]] bool visible(const QString& objectName) const;
    void click(const QString& objectName);

private:
    /// `setup()` after recording the installed products.
    Dorvale::AppModelSetup setupWithInstalls();

protected:
    Dorvale::AppModel m_model;
    std::unique_ptr<QmlHarness> m_harness = std::make_unique<QmlHarness>();
    QQuickWindow* m_window = nullptr;
};

}  // namespace DorvaleTest
