// The detail sheet's gallery over the real model against the loopback store: the strip,
// the gallery tab's grid and hero, the lightbox, and the fallbacks of each for pictures
// that are absent, do not decode or are too large.

#include "ProductDetailFixture.h"

#include <gtest/gtest.h>

using namespace DorvaleTest;

namespace {

class ProductDetailGalleryTest : public ProductDetailFixture {};

}  // namespace

TEST_F(ProductDetailGalleryTest, StripGridAndLightboxFallBackForPicturesThatDoNotDecode)
{
    ASSERT_NE(openSheet(42), nullptr);
    // Items: 0 a PNG with a caption, 1 bytes that do not decode with an empty caption,
    // 2 not in the store and without a caption.
    struct Case {
        int index;
        bool decodes;
        bool stripCaption;
        bool gridCaption;
        QString title;
    };
    const std::vector<Case> cases{
        {0, true, true, true, "The ledger"},
        {1, false, false, true, ""},
        {2, false, false, false, "shots/missing.png"},
    };
    // A picture, or else its placeholder, shows once its load has ended. The sheet may
    // publish its view again (the hero arriving), which starts the loads anew, so each
    // tile is waited for, not only the loads running at one moment.
    const auto waitForTile = [this](const QString& image, const QString& placeholder) {
        (void)QmlHarness::waitFor([&] { return visible(image) || visible(placeholder); }, 60000);
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.index);
        const QString n = QString::number(entry.index);
        waitForTile("detailStripImage-" + n, "detailStripPlaceholder-" + n);
        EXPECT_EQ(visible("detailStripImage-" + n), entry.decodes);
        EXPECT_EQ(visible("detailStripPlaceholder-" + n), !entry.decodes);
        EXPECT_EQ(visible("detailStripCaption-" + n), entry.stripCaption);
        EXPECT_EQ(view().value("gallery").toList().at(entry.index).toMap().value("title").toString(), entry.title);
    }

    selectTab("gallery");
    EXPECT_TRUE(visible("detailGalleryHero")) << "the hero decodes";
    EXPECT_TRUE(visible("detailGalleryHeroHeading"));
    EXPECT_FALSE(visible("detailNoImages"));
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.index);
        const QString n = QString::number(entry.index);
        waitForTile("detailGridImage-" + n, "detailGridPlaceholder-" + n);
        EXPECT_EQ(visible("detailGridImage-" + n), entry.decodes);
        EXPECT_EQ(visible("detailGridPlaceholder-" + n), !entry.decodes);
        EXPECT_EQ(visible("detailGridCaption-" + n), entry.gridCaption);
    }

    // The lightbox, for a picture and for each fallback; its close button clears the choice.
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.index);
        click("detailGridItem-" + QString::number(entry.index));
        ASSERT_TRUE(QmlHarness::waitFor(
            [this] { return object("detailLightbox")->property("opened").toBool(); }));
        waitForImages();
        EXPECT_EQ(text("detailLightboxTitle"), entry.title);
        EXPECT_EQ(visible("detailLightboxImage"), entry.decodes);
        EXPECT_EQ(visible("detailLightboxFailed"), !entry.decodes);
        if (entry.index == 0) {
            for (const char* language : {"ko", "en"}) {
                ASSERT_TRUE(m_model.setLanguage(language));
                QmlHarness::settle();
                QmlHarness::screenshot(*m_window, std::string("detail-") + language + "-lightbox");
            }
            // Decoded to the size shown: 800 × 500 fits 900 × 600 as it is, no larger.
            auto* image = object("detailLightboxImage");
            EXPECT_LE(image->property("implicitWidth").toReal(), 900.0);
        }
        click("detailLightboxClose");
        EXPECT_EQ(sheet()->property("selectedGallery"), QVariant::fromValue(nullptr));
        ASSERT_TRUE(QmlHarness::waitFor(
            [this] { return !object("detailLightbox")->property("opened").toBool(); }));
    }
    // The strip opens the lightbox too.
    click("detailStripItem-0");
    EXPECT_EQ(sheet()->property("selectedGallery").toMap().value("path").toString(), "shots/one.png");
}

TEST_F(ProductDetailGalleryTest, GalleryTabWithoutItems)
{
    struct Case {
        std::int64_t productId;
        bool hero;
        bool noImages;
    };
    // 8: a hero that decodes; 9: a hero that does not (only the heading); 7: nothing.
    for (const Case& entry : std::vector<Case>{{8, true, false}, {9, false, false}, {7, false, true}}) {
        SCOPED_TRACE(entry.productId);
        m_harness = std::make_unique<QmlHarness>();
        ASSERT_NE(openSheet(entry.productId), nullptr);
        selectTab("gallery");
        EXPECT_EQ(visible("detailGalleryHero"), entry.hero);
        EXPECT_EQ(visible("detailGalleryHeroHeading"), entry.hero);
        EXPECT_EQ(visible("detailNoImages"), entry.noImages);
        EXPECT_EQ(object("detailGridItem-0"), nullptr);
        EXPECT_EQ(visible("detailHeroPlaceholder"), !entry.hero);
    }
}
