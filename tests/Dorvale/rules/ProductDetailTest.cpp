/*
 * Pins what a product's detail view shows: its tabs, description, sections, gallery, hero image
 * and byte counts. Much of it concerns fallbacks, where an unset value, an empty one and a blank
 * one may lead to different results. The tests fill a default detail or row field by field, so a
 * later assertion often relies on the values set before it. The last two tests cover the limits at
 * which image decoding and size units change.
 */
#include "DorvaleViewRules/ByteCount.h"
#include "DorvaleViewRules/HeroImage.h"
#include "DorvaleViewRules/ProductDetail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace DorvaleViewRules;
using DorvaleCore::ProductGalleryItem;
using DorvaleCore::SoftwareProductDetail;
using Tab = ProductDetail::Tab;

TEST(ProductDetailTest, TabsFollowTheLoadedGalleryAndHero)
{
    const std::vector<Tab> all{Tab::overview, Tab::gallery, Tab::install, Tab::usage, Tab::permissions};
    // With no detail loaded yet, every tab is shown; the gallery tab goes away only once a loaded
    // detail turns out to have neither a hero nor gallery items.
    EXPECT_EQ(ProductDetail::visibleTabs(std::nullopt), all);
    SoftwareProductDetail bare;
    EXPECT_EQ(ProductDetail::visibleTabs(bare), (std::vector<Tab>{Tab::overview, Tab::install, Tab::usage, Tab::permissions}));
    EXPECT_FALSE(ProductDetail::showsGalleryStrip(bare));
    SoftwareProductDetail hero = bare;
    hero.heroImageData = "png";
    EXPECT_EQ(ProductDetail::visibleTabs(hero), all);
    EXPECT_FALSE(ProductDetail::showsGalleryStrip(hero)) << "a hero alone gives no strip";
    SoftwareProductDetail gallery = bare;
    // An item with nothing but a path is enough for both the tab and the strip.
    gallery.copy.gallery.push_back({"a.png", std::nullopt, std::nullopt});
    EXPECT_EQ(ProductDetail::visibleTabs(gallery), all);
    EXPECT_TRUE(ProductDetail::showsGalleryStrip(gallery));

    EXPECT_EQ(ProductDetail::tabFromRawValue("usage"), Tab::usage);
    EXPECT_EQ(ProductDetail::tabFromRawValue("Usage"), std::nullopt);
    EXPECT_EQ(ProductDetail::titleKey(Tab::permissions), "ProductDetailView.return-3");
    // The install guide's tab is titled like the header's install action; a screen
    // reader still tells the two apart. The other tabs are heard as titled.
    EXPECT_EQ(ProductDetail::titleKey(Tab::install), "action.install");
    EXPECT_NE(ProductDetail::accessibleNameKey(Tab::install), "action.install");
    EXPECT_EQ(ProductDetail::accessibleNameKey(Tab::usage), ProductDetail::titleKey(Tab::usage));
}

TEST(ProductDetailTest, TheOverviewTakesTheDetailTextFromTwentyOneCharacters)
{
    struct Case {
        const char* html;
        const char* summary;
        // Holds a heading key, the text and, when that text is empty, the key of a notice to show
        // in its place.
        ProductDetail::Description expected;
    };
    // Length is measured on the text without its tags. Twenty characters are still too few, so the
    // summary wins; with twenty-one the detail text replaces it and the heading changes too.
    const std::vector<Case> cases{
        {"<p>12345678901234567890</p>", "Short", {"detail.heading_description", "Short"}},
        {"<p>123456789012345678901</p>", "Short", {"detail.heading_details", "123456789012345678901"}},
        // Twenty-one user-perceived characters of several bytes each.
        {"<p>가나다라마바사아자차카타파하가나다라마바사</p>", "", {"detail.heading_details", "가나다라마바사아자차카타파하가나다라마바사"}},
        {"<p>한국어</p>", "", {"detail.heading_description", "", "ProductDetailView+Content.label-2"}},
        {nullptr, "", {"detail.heading_description", "", "ProductDetailView+Content.label-2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html ? c.html : "(none)");
        SoftwareProductDetail detail;
        // A null row leaves detailHtml unset instead of assigning from a null pointer, which
        // std::string does not allow.
        if (c.html) {
            detail.copy.detailHtml = c.html;
        }
        detail.row.summary = c.summary;
        EXPECT_EQ(ProductDetail::description(detail), c.expected);
    }
}

TEST(ProductDetailTest, SectionsPromptArchitectureAndPermissions)
{
    using B = ProductDetail::SectionBody;
    // Blank content counts as absent here. What then appears depends on the second argument: with
    // an empty-state text it is shown, without one the section has no body.
    EXPECT_EQ(ProductDetail::sectionBody(std::string(" \n\t"), "empty"), B::emptyText);
    EXPECT_EQ(ProductDetail::sectionBody(std::nullopt, "empty"), B::emptyText);
    EXPECT_EQ(ProductDetail::sectionBody(std::string(" \n"), ""), B::nothing);
    EXPECT_EQ(ProductDetail::sectionBody(std::string(" # x"), ""), B::markdown);

    SoftwareProductDetail detail;
    EXPECT_FALSE(ProductDetail::showsInstallPrompt(detail));
    // Prompt and architecture are tested for emptiness without trimming, unlike sectionBody above,
    // so blanks are enough to show them.
    detail.copy.installPrompt = "";
    EXPECT_FALSE(ProductDetail::showsInstallPrompt(detail));
    detail.copy.installPrompt = " ";
    EXPECT_TRUE(ProductDetail::showsInstallPrompt(detail)) << "a prompt of one space still shows";
    detail.copy.architectureMarkdown = "";
    EXPECT_FALSE(ProductDetail::showsArchitecture(detail));
    detail.copy.architectureMarkdown = "  ";
    EXPECT_TRUE(ProductDetail::showsArchitecture(detail));

    DorvaleCore::SoftwareProductRow row;
    // The dash stands for an unset value or an empty platform list. A runtime that is set but
    // empty is passed through as it is.
    EXPECT_EQ(ProductDetail::runtimeValue(row), "—");
    EXPECT_EQ(ProductDetail::platformsValue(row), "—");
    EXPECT_EQ(ProductDetail::accessSourceValue(row), "—");
    EXPECT_EQ(ProductDetail::bundleValueKey(row), "common.none");
    row.runtime = "";
    row.platforms = {"macOS", "Linux"};
    row.bundleAvailable = true;
    EXPECT_EQ(ProductDetail::runtimeValue(row), "") << "an empty runtime stays empty";
    EXPECT_EQ(ProductDetail::platformsValue(row), "macOS, Linux");
    EXPECT_EQ(ProductDetail::bundleValueKey(row), "ProductDetailView+Content.label-3");
    // The label comes first and the platform goes in parentheses, although the item lists them the
    // other way round.
    EXPECT_EQ(ProductDetail::installAssetLine({"linux", "Debian", "guides/deb.md"}), "· Debian (linux): guides/deb.md");
}

TEST(ProductDetailTest, GalleryFallbacksAndTheInquiryButton)
{
    const ProductGalleryItem noCaption{"shots/1.png", std::nullopt, std::nullopt};
    const ProductGalleryItem emptyCaption{"shots/2.png", std::string(), std::nullopt};
    const ProductGalleryItem caption{"shots/3.png", std::string("Main window"), std::nullopt};
    // The path replaces a caption only if that is unset; an empty caption is kept as an empty
    // title.
    EXPECT_EQ(ProductDetail::galleryTitle(noCaption), "shots/1.png");
    EXPECT_EQ(ProductDetail::galleryTitle(emptyCaption), "");
    EXPECT_EQ(ProductDetail::galleryTitle(caption), "Main window");
    // The strip wants a caption with text in it, whereas the grid merely wants one to be set, so
    // an empty caption separates the two.
    EXPECT_FALSE(ProductDetail::stripShowsCaption(emptyCaption));
    EXPECT_TRUE(ProductDetail::gridShowsCaption(emptyCaption));
    EXPECT_FALSE(ProductDetail::gridShowsCaption(noCaption));

    SoftwareProductDetail detail;
    EXPECT_TRUE(ProductDetail::galleryShowsNoImages(detail));
    detail.heroImageData = "not an image";
    EXPECT_FALSE(ProductDetail::galleryShowsNoImages(detail)) << "hero bytes, even undecodable, hide the notice";

    // The message is trimmed before the emptiness check, and a true second argument blocks sending
    // whatever the text is.
    EXPECT_FALSE(ProductDetail::canSendInquiry(" \n ", false));
    EXPECT_TRUE(ProductDetail::canSendInquiry(" \n x", false));
    EXPECT_FALSE(ProductDetail::canSendInquiry("x", true));
}

// The byte count picks the decoding and the second argument the pixel limit. 52 gives 156, three
// times the size, even with no bytes; 20 would give 60 and is raised to 96. The switch to a
// thumbnail happens at exactly 200,000 bytes.
TEST(ProductDetailTest, HeroBytesAreDecodedDirectlyUpTo199999)
{
    using D = HeroImage::Decode;
    EXPECT_EQ(HeroImage::plan(0, 52), (HeroImage::Plan{D::none, 156}));
    EXPECT_EQ(HeroImage::plan(199'999, 52), (HeroImage::Plan{D::direct, 156}));
    EXPECT_EQ(HeroImage::plan(200'000, 52), (HeroImage::Plan{D::thumbnail, 156}));
    EXPECT_EQ(HeroImage::plan(200'000, 20).maxPixel, 96);
    // Requested pixels have their own lower bound of 32, so 10 is raised while 156 passes
    // unchanged.
    EXPECT_EQ(HeroImage::requestedPixels(10), 32);
    EXPECT_EQ(HeroImage::requestedPixels(156), 156);
    // The drawing identity contains both numbers, so it changes when either does; the
    // accessibility identifier depends on the product id alone.
    EXPECT_EQ(HeroImage::drawingIdentity(42, 5120), "hero-42-5120");
    EXPECT_EQ(HeroImage::accessibilityIdentifier(42), "product-hero-42");
}

// The unit is chosen after rounding: 999,499 gives "999 KB", but 999,500 would round to 1000 KB
// and so becomes "1.0 MB". KB has no decimals, MB one, GB and TB two. Halves round up, as
// 1,250,000 gives "1.3 MB", and a negative count reads as zero.
TEST(ProductDetailTest, ByteCountsUseDecimalUnits)
{
    const std::vector<std::pair<std::int64_t, std::string>> cases{
        {-5, "0 bytes"},          {0, "0 bytes"},          {1, "1 byte"},          {999, "999 bytes"},
        {1000, "1 KB"},           {1499, "1 KB"},          {1500, "2 KB"},         {999'499, "999 KB"},
        {999'500, "1.0 MB"},      {1'250'000, "1.3 MB"},   {12'340'000, "12.3 MB"}, {999'950'000, "1.00 GB"},
        {1'234'567'890, "1.23 GB"}, {2'500'000'000'000, "2.50 TB"},
    };
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(ByteCount::format(bytes), text);
    }
}
