// Product icons: the hero decode rule, and the icons in a hub window over the real model
// with pictures served by the loopback store.

#include "Dorvale/AppIconResolver.h"
#include "Dorvale/HeroImageDecoder.h"

#include "EnabledWatch.h"
#include "HubFixture.h"
#include "QmlHarness.h"
#include "SoftwareStoreFixture.h"

#include <gtest/gtest.h>

#include <QQmlProperty>
#include <QTest>

#include <vector>

using namespace Dorvale;
using namespace DorvaleTest;
using Decode = DorvaleViewRules::HeroImage::Decode;

namespace {

/// A real picture padded with bytes after its end to exactly `size` bytes.
QByteArray paddedPng(int width, int height, qsizetype size)
{
    // The padding changes the byte count but not the picture, so the same image can be placed on
    // either side of a size limit.
    QByteArray bytes = SoftwareStoreFixture::png(width, height);
    // A picture already larger than the target would need a negative amount of padding. The
    // expectation reports that, so a case does not quietly run with the wrong size.
    EXPECT_LE(bytes.size(), size);
    bytes.append(QByteArray(size - bytes.size(), '\0'));
    return bytes;
}

// Adds hub-window helpers to the store fixture. It borrows HubFixture's static functions by name
// instead of deriving from it, so the model is signed in and served through SoftwareStoreFixture
// while the window is opened and searched the same way as in the hub's own tests.
class SoftwareIconTest : public SoftwareStoreFixture {
protected:
    /// A hub window over a signed-in model whose catalogue is `items`.
    QQuickWindow* open(DorvaleApp& app, const std::vector<std::string>& items)
    {
        // The app already exists here, so the sign-in goes through its model. It and the catalogue
        // come before the window, whose pane loads the list when it appears.
        signIn(app.model());
        serveCatalogue(items);
        QQuickWindow* window = HubFixture::openWindow(app);
        // Two different waits: this one lets the model's work finish, the next lets the window
        // take up the result.
        EXPECT_TRUE(settle(app.model()));
        QmlHarness::settle();
        return window;
    }
    static QQuickItem* icon(QQuickWindow& window, int productId)
    {
        return HubFixture::item(window, QStringLiteral("product-hero-%1").arg(productId));
    }
    // Tells whether a named part of an icon is showing. A null icon, a part that is absent and a
    // part that is hidden all give false, and with several matches the first one decides.
    static bool part(QQuickItem* icon, const char* name)
    {
        if (icon == nullptr) {
            return false;
        }
        const QList<QQuickItem*> found = HubFixture::items(*icon, name);
        return !found.isEmpty() && found.front()->isVisible();
    }
};

}  // namespace

// Checks which way the decoder took as well as the size it produced, since a picture can come out
// in an acceptable size by the wrong route.
TEST(HeroImageDecoderTest, BytesUpTo199999AreReadAtTheShownSizeLargerOnesAsAThumbnail)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        int side;
        Decode path;
        int longerSide;  // 0: nothing decoded
    };
    // The longer side is what gets fitted. For 400 × 300 at side 52 the direct read gives 52, and
    // one byte more gives a thumbnail of 3 × 52 = 156. At side 20, 3 × 20 = 60 is below the
    // minimum, so 96 applies. The 40 × 30 picture stays at 40. The 1000 bytes of text are under
    // the limit, yet report the thumbnail path, because that is the last one tried.
    const Case cases[] = {
        {"no bytes", {}, 52, Decode::none, 0},
        {"199,999 bytes, read at the side", paddedPng(400, 300, 199'999), 52, Decode::direct, 52},
        {"200,000 bytes, thumbnail of 3 × side", paddedPng(400, 300, 200'000), 52, Decode::thumbnail, 156},
        {"side 20 asks for at least 96", paddedPng(400, 300, 200'000), 20, Decode::thumbnail, 96},
        {"a small picture is not enlarged", paddedPng(40, 30, 200'000), 52, Decode::thumbnail, 40},
        {"no image: the thumbnail is tried, then nothing", QByteArray(1000, 'x'), 52, Decode::thumbnail, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const HeroImageDecoder::Result result = HeroImageDecoder::decode(test.bytes, test.side);
        EXPECT_EQ(result.path, test.path);
        // A null image counts as 0, so "nothing decoded" is compared like any other size.
        EXPECT_EQ(result.image.isNull() ? 0 : std::max(result.image.width(), result.image.height()), test.longerSide);
    }
}

// Four products cover the four outcomes: 42 gets a picture, 43 gets bytes that are no image, 44
// gets its picture late and 45 has none. The order matters, because the progress check has to
// happen while 44 is still outstanding.
TEST_F(SoftwareIconTest, IconsShowThePictureProgressOrThePlaceholderAndDecodeOffTheGuiThread)
{
    serveHero(42, png(400, 300));
    serveHero(43, "not an image");
    serveHero(44, png(64, 64), 200, 2500);
    DorvaleApp app(setup());
    // The counter is static and may already hold decodes from other tests, so the test compares
    // with this starting value and not with zero.
    const std::size_t guiDecodesBefore = AppIconResolver::guiThreadDecodes();
    signIn(app.model());
    serveCatalogue({item(42, "Ledger", "aa", "hero.png"), item(43, "Broken", "aa", "hero.png"),
                    item(44, "Slow", "aa", "hero.png"), item(45, "Plain", "aa")});
    QQuickWindow* window = HubFixture::openWindow(app);
    ASSERT_NE(window, nullptr);
    window->setProperty("showConsumerReadyOnly", false);
    window->resize(1200, 900);

    // 44 is still on its way: progress, no picture.
    ASSERT_TRUE(QmlHarness::waitFor([&] { return app.model().heroImageSize(42) > 0; }));
    QmlHarness::settle();
    EXPECT_TRUE(part(icon(*window, 44), "heroProgress"));
    EXPECT_FALSE(icon(*window, 44)->property("showsImage").toBool());

    ASSERT_TRUE(settle(app.model()));
    QmlHarness::settle();
    const int bytes42 = app.model().heroImageSize(42);
    ASSERT_GT(bytes42, 0);
    struct Case {
        int id;
        bool image;
    };
    for (const Case& test : {Case{42, true}, Case{44, true}, Case{43, false}, Case{45, false}}) {
        SCOPED_TRACE(test.id);
        QQuickItem* shown = icon(*window, test.id);
        ASSERT_NE(shown, nullptr);
        // A settled model has the bytes, but decoding runs on another thread and may finish later,
        // so the icon is polled and not read once.
        ASSERT_TRUE(QmlHarness::waitFor([&] { return shown->property("showsImage").toBool() == test.image; }));
        EXPECT_EQ(part(shown, "heroPicture"), test.image);
        // Bytes that do not decode get no picture address: the view never decodes them.
        EXPECT_EQ(shown->property("drawingIdentity").toString(),
                  QStringLiteral("hero-%1-%2").arg(test.id).arg(test.image ? app.model().heroImageSize(test.id) : 0));
        if (!test.image) {
            EXPECT_TRUE(part(shown, "heroPlaceholder"));
            EXPECT_EQ(HubFixture::item(*shown, "heroPlaceholder")->opacity(), 0.55);
        }
    }
    // The cached 128-pixel picture, decoded at the icon's side.
    QQuickItem* picture = HubFixture::item(*icon(*window, 42), "heroPicture");
    EXPECT_EQ(QQmlProperty::read(picture, "implicitWidth").toInt(), 52);
    EXPECT_EQ(AppIconResolver::guiThreadDecodes(), guiDecodesBefore) << "no picture was decoded on the GUI thread";
    // Makes the check above meaningful: with no decoding at all, the GUI thread's counter would
    // stay unchanged too.
    EXPECT_GT(app.heroImages().decodeCount(), 0);

    // A tap on the icon opens the product's detail.
    QQuickItem* tapped = icon(*window, 45);
    const QPointF centre = tapped->mapToScene(QPointF(tapped->width() / 2, tapped->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    QmlHarness::settle();
    EXPECT_EQ(window->property("detailProductId").toInt(), 45);

    // A window's picture textures are released with a later frame: end on a frame without
    // pictures, or LeakSanitizer reports them.
    delete window;
    QmlHarness blank;
    if (QQuickWindow* other = blank.loadText("import QtQuick\nWindow { width: 10; height: 10 }")) {
        QmlHarness::show(*other);
    }
    QmlHarness::settle();
}

// Store ids are 64-bit: ids past 2^31 must neither wrap nor meet another product's picture.
TEST_F(SoftwareIconTest, IdsBeyond32BitsKeepTheirOwnPictureAndName)
{
    // The first id is 2^31 and becomes negative in a signed 32-bit integer. The second is 2^32 +
    // 42 and is cut down to 42, the third product's id. As 42 has no picture, one appearing there
    // would reveal the mix-up.
    const std::vector<std::int64_t> ids{2147483648LL, 4294967338LL, 42};
    // Pictures of different dimensions give different byte counts, which the last expectation
    // needs to tell the two large ids apart.
    serveHero(ids[0], png(400, 300));
    serveHero(ids[1], png(64, 32));
    DorvaleApp app(setup());
    signIn(app.model());
    serveCatalogue({item(ids[0], "Past int", "aa", "hero.png"), item(ids[1], "Past uint", "aa", "hero.png"),
                    item(ids[2], "Small", "aa")});
    QQuickWindow* window = HubFixture::openWindow(app);
    ASSERT_NE(window, nullptr);
    window->setProperty("showConsumerReadyOnly", false);
    window->resize(1200, 900);
    ASSERT_TRUE(settle(app.model()));
    QmlHarness::settle();
    for (const std::int64_t id : ids) {
        SCOPED_TRACE(id);
        // Looked up directly, because the fixture's icon() takes an int and would itself narrow
        // these ids.
        QQuickItem* shown = HubFixture::item(*window, QStringLiteral("product-hero-%1").arg(id));
        ASSERT_NE(shown, nullptr);
        const bool hasPicture = id != 42;
        ASSERT_EQ(app.model().heroImageSize(id) > 0, hasPicture);
        ASSERT_TRUE(QmlHarness::waitFor([&] { return shown->property("showsImage").toBool() == hasPicture; }));
        EXPECT_EQ(shown->property("drawingIdentity").toString(),
                  QStringLiteral("hero-%1-%2").arg(id).arg(app.model().heroImageSize(id)));
        if (hasPicture) {
            // The picture's address carries the full id and the byte count, so an id narrowed
            // anywhere on the way from the model to the address shows up in this text.
            EXPECT_EQ(HubFixture::item(*shown, "heroPicture")->property("source").toUrl().toString(),
                      QStringLiteral("image://hero/%1/%2").arg(id).arg(app.model().heroImageSize(id)));
        }
    }
    // Each picture is its own: the two large ids were sized apart.
    EXPECT_NE(app.model().heroImageSize(ids[0]), app.model().heroImageSize(ids[1]));
}

// Installs a real bundle from the loopback store with one click on the card, then checks the
// progress, the log line and the buttons that follow.
TEST_F(SoftwareIconTest, InstallingFromACardEndsInItsLineAndTheCardThenOffersOpen)
{
    DorvaleApp app(setup());
    QQuickWindow* window = open(app, {item(42, "Ledger", serveBundle(42, "v1"))});
    ASSERT_NE(window, nullptr);
    QQuickItem* card = HubFixture::item(*window, "card-42");
    ASSERT_NE(card, nullptr);
    ASSERT_NE(HubFixture::item(*card, "card-install"), nullptr);

    QQuickItem* search = HubFixture::item(*window, "searchField");
    ASSERT_NE(search, nullptr);
    // Records changes of the card's enabled state during the whole install. The checks inside see
    // single moments, while the recorded list also catches a card that was disabled briefly and
    // enabled again.
    const std::vector<bool> cardEnabled = enabledChangesWhile(*card, [&] {
        HubFixture::click(HubFixture::item(*card, "card-install"));
        // Settles just the window, so progress can be seen while the install is running. The model
        // is waited for further down, after these checks.
        QmlHarness::settle();
        // Marked before the work starts: the card shows progress; the cards and the
        // search above them stay usable while busy.
        EXPECT_TRUE(HubFixture::shows(*window, "cardProgress"));
        EXPECT_TRUE(card->isEnabled());
        EXPECT_TRUE(search->isEnabled());
        EXPECT_TRUE(settle(app.model()));
        QmlHarness::settle();
    });
    EXPECT_TRUE(cardEnabled.empty()) << "the card was drawn unavailable";
    // The same line is read from the model and from the window, so a result that was logged but
    // not displayed fails as well.
    EXPECT_EQ(app.model().lastActionLog(), "✓ install product 42");
    EXPECT_EQ(QmlHarness::text(*window, "lastActionLog"), "✓ install product 42");
    // Looked up again, because the list may have been refreshed by the install and the earlier
    // pointer need not be the card now on screen.
    card = HubFixture::item(*window, "card-42");
    ASSERT_NE(card, nullptr);
    EXPECT_NE(HubFixture::item(*card, "card-open"), nullptr);
    EXPECT_FALSE(HubFixture::shows(*window, "card-install"));
    EXPECT_TRUE(card->isEnabled());
}
