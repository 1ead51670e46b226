// The product detail sheet over the real model and facade against the loopback store:
// the tabs offered in each state, the header, the content tabs and their Markdown, the
// copy button, and the sheet's safety with store data.

#include "ProductDetailFixture.h"

#include "Dorvale/AppIconResolver.h"

#include "LocalizedKeys.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>

using namespace DorvaleTest;

namespace {

// Checks the detail sheet at two levels: the map the model answers with, read through view(), and
// the QML items found by object name. A test opens a product with openSheet(), may switch tabs,
// and then compares the two levels with what the loopback store serves. Tests that need several
// products replace m_harness before each further sheet, while m_model lives on, so a language set
// or a picture cached earlier still holds for the next sheet. An object pointer taken from one
// harness must not be used after the next one replaces it.
class ProductDetailSheetTest : public ProductDetailFixture {
protected:
    // Reads the ids from the model's view, not from the drawn tab buttons, and keeps their order.
    // A view without "tabs" gives an empty list, so a comparison fails instead of crashing.
    [[nodiscard]] QStringList tabIds() const
    {
        QStringList ids;
        for (const QVariant& tab : view().value("tabs").toList()) {
            ids.push_back(tab.toMap().value("id").toString());
        }
        return ids;
    }
};

}  // namespace

// Opens one sheet per case and compares the tab list, the gallery strip and the starting tab. The
// gallery tab drops out only for product 7, which has loaded and has neither a hero nor items.
// Product 9 keeps it although its hero does not decode, and the failed product 99 keeps it too.
TEST_F(ProductDetailSheetTest, OffersTheTabsOfEachState)
{
    // QStringList equality compares order as well as content, so this also fixes the order of the
    // tabs.
    const QStringList all{"overview", "gallery", "install", "usage", "permissions"};
    struct Case {
        std::int64_t productId;
        QString state;
        QStringList tabs;
        bool strip;
    };
    // The row for 99 has to stay last: the error checks after the loop look at whichever sheet the
    // loop left open.
    const std::vector<Case> cases{
        {42, "loaded", all, true},                                               // gallery items
        {8, "loaded", all, false},                                               // a hero, no items
        {9, "loaded", all, false},                                               // hero bytes that do not decode
        {7, "loaded", {"overview", "install", "usage", "permissions"}, false},  // neither
        {99, "failed", all, false},                                              // not in the catalogue
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.productId);
        m_harness = std::make_unique<QmlHarness>();
        ASSERT_NE(openSheet(entry.productId), nullptr);
        EXPECT_EQ(view().value("state").toString(), entry.state) << view().keys().join(",").toStdString();
        EXPECT_EQ(tabIds(), entry.tabs);
        EXPECT_EQ(visible("detailGalleryStrip"), entry.strip);
        EXPECT_EQ(visible("detailStripDivider"), entry.strip);
        EXPECT_EQ(sheet()->property("tab").toString(), "overview");
    }
    // The failed load: the error in red in the header and the content's error panel.
    EXPECT_TRUE(visible("detailHeaderError"));
    EXPECT_FALSE(text("detailHeaderError").isEmpty());
    EXPECT_TRUE(visible("detailErrorPanel"));
    // Compared with each other rather than with fixed wording, because this test sets no language.
    EXPECT_EQ(text("detailErrorDescription"), text("detailHeaderError"));
    EXPECT_FALSE(visible("detailActions")) << "only the close button before a detail";
    EXPECT_TRUE(visible("detailCloseButton"));
}

// Opens the sheet while its detail reply is held back for 1.5 seconds, so the loading state can be
// looked at, and then lets the load finish. The checks of the loading state must stay ahead of the
// wait for "loaded" and must not take longer than that delay.
TEST_F(ProductDetailSheetTest, StartsLoadingWithAllTabsAndTheCachedHero)
{
    // Slow detail: the sheet is seen while it loads.
    m_server.reply("GET", "/api/products/8/detail",
                   TestSupport::ScriptedReply{.body = "{}", .delay = std::chrono::milliseconds(1500)});
    // The hero is fetched before the sheet opens, because the loading sheet can show only a
    // picture the model already holds. Without the wait on the next line, the check for "/cached/"
    // would depend on timing.
    m_model.ensureHero(8);
    ASSERT_TRUE(QmlHarness::waitFor([&] { return m_model.heroImages().contains(8); }, 60000));

    // Passing false returns without waiting for the load to end; the default would wait until the
    // loading state is over.
    ASSERT_NE(openSheet(8, false), nullptr);
    EXPECT_EQ(view().value("state").toString(), "loading");
    EXPECT_EQ(tabIds(), (QStringList{"overview", "gallery", "install", "usage", "permissions"}));
    EXPECT_TRUE(visible("detailLoadingLabel"));
    EXPECT_TRUE(visible("detailContentProgress"));
    EXPECT_TRUE(view().value("heroSource").toString().contains("/cached/")) << "the catalogue's picture meanwhile";
    waitForImages();
    EXPECT_TRUE(visible("detailHeroImage"));

    // A tab chosen while loading stays chosen.
    sheet()->setProperty("tab", "permissions");
    // The arrival of the detail replaces the view, which is the moment a chosen tab could be lost.
    // Product 8 offers "permissions" once loaded too, so the choice stays valid. The "{}" reply
    // still counts as loaded.
    ASSERT_TRUE(QmlHarness::waitFor([&] { return view().value("state").toString() == "loaded"; }, 30000));
    EXPECT_EQ(sheet()->property("tab").toString(), "permissions");
}

// Compares the header of a product with a bundle and one without, then checks that work in the
// model disables the actions but not the close button. The case for 7 comes last because the
// checks right after the loop read its sheet.
TEST_F(ProductDetailSheetTest, HeaderFollowsTheProductsState)
{
    struct Case {
        std::int64_t productId;
        QStringList actions;
        bool noBundleNote;
        QString chipKey;
    };
    const std::vector<Case> cases{
        {42, {"install"}, false, "status.not_installed"},
        {7, {}, true, "status.not_installed"},
    };
    // Set before the sheets open, since the type label is later compared with the English words
    // "Desktop app".
    m_model.setLanguage("en");
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.productId);
        m_harness = std::make_unique<QmlHarness>();
        ASSERT_NE(openSheet(entry.productId), nullptr);
        QStringList actions;
        for (const QVariant& action : view().value("header").toMap().value("actions").toList()) {
            actions.push_back(action.toMap().value("id").toString());
        }
        // For 7 both sides are empty: with no bundle there is nothing to install, and the note
        // takes the place of the button.
        EXPECT_EQ(actions, entry.actions);
        EXPECT_EQ(visible("detailNoBundle"), entry.noBundleNote);
        EXPECT_EQ(text("detailStatusChip"), m_model.text(entry.chipKey));
        EXPECT_TRUE(visible("detailInquiryButton"));
    }
    // 7: no type label, no gallery count; 42 has both and the requirements line.
    EXPECT_FALSE(visible("detailTypeLabel"));
    EXPECT_FALSE(visible("detailGalleryCount"));
    m_harness = std::make_unique<QmlHarness>();
    ASSERT_NE(openSheet(42), nullptr);
    EXPECT_EQ(text("detailTypeLabel"), "Desktop app");
    // All three gallery items count, including the one whose bytes do not decode and the one the
    // store does not have.
    EXPECT_EQ(text("detailGalleryCount"), m_model.loc().format("detail.gallery_count", {"3"}));
    EXPECT_EQ(text("detailSummary"), "A ledger for small shops");
    EXPECT_TRUE(visible("detailHeroImage")) << "the loaded hero decodes";

    // While the model is busy the action group is disabled, the close button is not.
    QObject* actions = object("detailActions");
    // Establishes that the group starts enabled, so the disabled state seen below comes from the
    // work and not from the product.
    EXPECT_TRUE(actions->property("enabled").toBool());
    // The work holds until the test has looked, however slow the machine; an early
    // return lets it go all the same.
    std::promise<void> release;
    // A shared_future can be copied into the work, while a promise can only be moved. The copy
    // keeps the shared state alive for the work even if this function returns first.
    const std::shared_future<void> released = release.get_future().share();
    // The guard asks whether the future is ready because the normal path has by then set the
    // value, and a second set_value() would throw std::future_error. It is declared after the
    // promise, so it runs before the promise is destroyed.
    const auto letGo = qScopeGuard([&] {
        if (released.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            release.set_value();
        }
    });
    m_model.runBusy(QStringLiteral("working"), [released] {
        released.wait();
        // The work must hand back a function; an empty one will do, as only the time spent busy
        // matters here.
        return std::function<void()>([] {});
    });
    ASSERT_TRUE(QmlHarness::waitFor([&] { return m_model.isBusy(); }));
    EXPECT_FALSE(actions->property("enabled").toBool());
    EXPECT_TRUE(object("detailCloseButton")->property("enabled").toBool());
    release.set_value();
    ASSERT_TRUE(QmlHarness::waitFor([&] { return !m_model.isBusy(); }, 30000));
    EXPECT_TRUE(actions->property("enabled").toBool()) << "the actions came back after the work";

    click("detailCloseButton");
    // The window that hosts the sheet counts the requests to close it. Exactly one is expected, so
    // a click that reported twice would fail.
    EXPECT_EQ(m_window->property("dismissals").toInt(), 1);
}

// Opens three installed products in two languages, six sheets in all, and checks both the action
// list of the model and the buttons drawn from it.
TEST_F(ProductDetailSheetTest, InstalledProductsOfferOpenAndAnUpdateOnlyWithANewerBundle)
{
    struct Case {
        const char* name;
        std::int64_t productId;
        QStringList buttons;  ///< in order, each "id:title key"
        QString chipKey;
        QString chipColor;
    };
    // Product 11 uses the same text key, "action.update", for its chip and its second button.
    // Products 10 and 12 must look alike: a missing bundle does not make an installed product
    // outdated.
    const std::vector<Case> cases{
        {"installed, bundle current", 10, {"open:action.open"}, "status.installed", "green"},
        {"update available", 11, {"open:action.open", "update:action.update"}, "action.update", "orange"},
        {"installed, no bundle offered", 12, {"open:action.open"}, "status.installed", "green"},
    };
    for (const char* language : {"ko", "en"}) {
        ASSERT_TRUE(m_model.setLanguage(language));
        for (const Case& entry : cases) {
            SCOPED_TRACE(std::string(language) + ": " + entry.name);
            m_harness = std::make_unique<QmlHarness>();
            ASSERT_NE(openSheet(entry.productId), nullptr);

            const QVariantMap header = view().value("header").toMap();
            QStringList shown;
            for (const QVariant& action : header.value("actions").toList()) {
                shown.push_back(action.toMap().value("id").toString());
            }
            QStringList expectedIds;
            for (const QString& button : entry.buttons) {
                // Splits "id:title key" at the colon: "update:action.update" gives the id "update"
                // here and the key "action.update" in the title check below.
                const QString id = button.section(':', 0, 0);
                expectedIds.push_back(id);
                const QString name = "detailAction-" + id;
                // Asserted rather than expected, because the lines below read properties through
                // this pointer.
                ASSERT_NE(object(name), nullptr) << name.toStdString();
                EXPECT_TRUE(visible(name)) << name.toStdString();
                EXPECT_EQ(text(name), m_model.text(button.section(':', 1, 1)));
                // Open stays the prominent one even when an update is offered.
                EXPECT_EQ(object(name)->property("highlighted").toBool(), id == "open") << name.toStdString();
            }
            // The loop above looks only for the buttons it expects; this comparison also catches
            // an extra action or a wrong order.
            EXPECT_EQ(shown, expectedIds);
            EXPECT_EQ(object("detailAction-install"), nullptr) << "an installed product is not offered again";
            EXPECT_FALSE(visible("detailNoBundle"));
            EXPECT_EQ(text("detailStatusChip"), m_model.text(entry.chipKey));
            EXPECT_EQ(header.value("chipColor").toString(), entry.chipColor);
            EXPECT_TRUE(visible("detailInquiryButton"));
            // Product 12 is left out because the name below knows only "installed" and "update":
            // it would be saved as "update" and take the file name of product 11.
            if (entry.productId != 12) {
                QmlHarness::screenshot(*m_window, std::string("detail-") + language + "-header-" +
                                                      (entry.productId == 10 ? "installed" : "update"));
            }
        }
    }
}

TEST_F(ProductDetailSheetTest, StoreTextsShowAsTheirCharacters)
{
    ASSERT_NE(openSheet(42), nullptr);
    // The product's name is HTML: shown as those characters, in plain text.
    QObject* name = object("detailName");
    // The text property gives back its source string even when markup is interpreted, so this
    // check alone proves little. The format check on the next line shows that the tags are drawn
    // as characters.
    EXPECT_EQ(name->property("text").toString(), htmlName);
    EXPECT_EQ(name->property("textFormat").toInt(), 0 /* Text.PlainText */);
    EXPECT_EQ(qobject_cast<QQuickItem*>(name)->property("lineCount").toInt(), 1);
    EXPECT_EQ(view().value("header").toMap().value("name").toString(), htmlName);
}

// Product 42 has a long description and gets the details heading; product 7 has only its short
// summary, "Tiny", which appears under the description heading.
TEST_F(ProductDetailSheetTest, OverviewPicksDetailsOrDescription)
{
    ASSERT_NE(openSheet(42), nullptr);
    // The language changes after the sheet is open, so the settled sheet must have followed the
    // model without being opened again.
    m_model.setLanguage("en");
    QmlHarness::settle();
    EXPECT_EQ(text("detailDescriptionHeading"), m_model.text("detail.heading_details"));
    EXPECT_EQ(text("detailDescription"), "Keeps the books of a small shop & its stock.\n· Invoices");
    EXPECT_TRUE(visible("detailGalleryHint"));
    EXPECT_EQ(text("detailBundleSize"), m_model.loc().format("detail.bundle_size", {"100 bytes"}));

    m_harness = std::make_unique<QmlHarness>();
    ASSERT_NE(openSheet(7), nullptr);
    EXPECT_EQ(text("detailDescriptionHeading"), m_model.text("detail.heading_description"));
    EXPECT_EQ(text("detailDescription"), "Tiny");
    EXPECT_FALSE(visible("detailGalleryHint"));
}

// Follows the guide from the model's rich text to the drawn item and on to the workspace that
// opens links, then compares the copied prompt with its source.
TEST_F(ProductDetailSheetTest, InstallTabRendersInlineMarkdownAndCopiesTheRawPrompt)
{
    ASSERT_NE(openSheet(42), nullptr);
    selectTab("install");
    // The guide: the heading marker stays, bold renders, links are links only for the
    // schemes we open.
    const QString guideRich = object("detailGuideText")->property("text").toString();
    EXPECT_TRUE(guideRich.contains("## Steps")) << guideRich.toStdString();
    // Qt may return rich text in its own HTML, where bold becomes a font weight, so either form is
    // accepted.
    EXPECT_TRUE(guideRich.contains("<b>the manual</b>") || guideRich.contains("font-weight:700"))
        << guideRich.toStdString();
    EXPECT_TRUE(guideRich.contains("https://example.com/docs"));
    EXPECT_TRUE(guideRich.contains("mailto:help@example.com"));
    EXPECT_FALSE(guideRich.contains("javascript:")) << "another scheme is no link";
    EXPECT_FALSE(guideRich.contains("file:///etc/passwd"));
    // The model's own string is not rewritten by Qt, so the exact anchor tag can be looked for
    // here.
    const QString rendered = view().value("install").toMap().value("guide").toMap().value("rich").toString();
    EXPECT_TRUE(rendered.contains("<a href=\"https://example.com/docs\">"));
    EXPECT_TRUE(rendered.contains("script")) << "its text stays";

    // A link is active: the text reports it under the pointer, and clicking hands it on.
    auto* guideItem = qobject_cast<QQuickItem*>(object("detailGuideText"));
    // The position of a link depends on fonts and wrapping, so the text is probed on a grid of 4
    // by 3 pixels, stopping at the first point that reports a link.
    QString linkFound;
    for (qreal y = 1; y < guideItem->height() && linkFound.isEmpty(); y += 3) {
        for (qreal x = 1; x < guideItem->width() && linkFound.isEmpty(); x += 4) {
            QMetaObject::invokeMethod(guideItem, "linkAt", Q_RETURN_ARG(QString, linkFound), Q_ARG(qreal, x),
                                      Q_ARG(qreal, y));
        }
    }
    EXPECT_FALSE(linkFound.isEmpty()) << "an active link in the guide";
    // Emits the signal directly, so schemes the guide does not render as links are tried as well.
    // Three of the five addresses go on to the workspace; the javascript and file ones are
    // dropped. The upper-case HTTP shows that the scheme is matched without regard to case.
    for (const char* link : {"https://example.com/docs", "mailto:help@example.com", "javascript:alert(1)",
                             "file:///etc/passwd", "HTTP://example.com/x"}) {
        QMetaObject::invokeMethod(guideItem, "linkActivated", Q_ARG(QString, QString::fromLatin1(link)));
    }
    // Each link is opened on a worker of its own, so they may reach the workspace in any order.
    ASSERT_TRUE(QmlHarness::waitFor([&] { return m_workspace.openedSoFar().size() >= 3; }, 60000));
    // The wait above ends at three opened links. Letting the workers finish gives a wrongly opened
    // fourth one time to appear before the comparison.
    m_model.waitForWorkers();
    std::vector<std::string> opened = m_workspace.openedSoFar();
    std::sort(opened.begin(), opened.end());
    EXPECT_EQ(opened,
              (std::vector<std::string>{"HTTP://example.com/x", "https://example.com/docs", "mailto:help@example.com"}));

    // The prompt section and its copy button, which copies the unrendered prompt.
    EXPECT_TRUE(visible("detailPromptHeading"));
    const QString promptRich = object("detailPrompt")->property("text").toString();
    EXPECT_TRUE(promptRich.contains("# Install"));
    // Emptied first, so text left by an earlier copy cannot satisfy the check.
    QGuiApplication::clipboard()->clear();
    click("detailPromptCopy");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8(prompt));
}

TEST_F(ProductDetailSheetTest, UsageAndPermissionsTabs)
{
    ASSERT_NE(openSheet(42), nullptr);
    selectTab("usage");
    EXPECT_TRUE(view().value("usage").toMap().value("notes").toMap().value("rich").toString().contains("<i>a shop</i>"));
    // The model writes an i tag, but the drawn item returns Qt's own HTML, where the same emphasis
    // is a font style.
    EXPECT_TRUE(object("detailUsageNotesText")->property("text").toString().contains("italic"));
    // Notes of only white space: the title and nothing under it.
    EXPECT_TRUE(visible("detailArchitecture"));
    EXPECT_TRUE(visible("detailArchitectureTitle"));
    // Notes that exist but are blank get neither a text nor the note for empty content. Product 7
    // below has no architecture notes, and there the whole section is gone.
    EXPECT_FALSE(visible("detailArchitectureText"));
    EXPECT_FALSE(visible("detailArchitectureEmpty"));

    selectTab("permissions");
    EXPECT_EQ(text("detailPermission-runtime"), "native");
    EXPECT_EQ(text("detailPermission-platforms"), "mac, linux");
    EXPECT_EQ(text("detailPermission-access"), "—");
    EXPECT_EQ(text("detailPermission-bundle"), m_model.text("ProductDetailView+Content.label-3"));
    // The line is made of the label, the platform in brackets and the path, in the order the store
    // lists the guides.
    EXPECT_EQ(text("detailAssetLine-0"), "· macOS (mac): guides/mac.md");
    EXPECT_EQ(text("detailAssetLine-1"), "· Linux (linux): guides/linux.md");

    // Product 7: no texts at all.
    m_harness = std::make_unique<QmlHarness>();
    ASSERT_NE(openSheet(7), nullptr);
    selectTab("install");
    EXPECT_TRUE(visible("detailGuideEmpty"));
    EXPECT_FALSE(visible("detailPromptHeading")) << "no prompt, no section";
    EXPECT_FALSE(visible("detailPromptCopy"));
    selectTab("usage");
    EXPECT_TRUE(visible("detailUsageNotesEmpty"));
    EXPECT_FALSE(visible("detailArchitecture"));
    selectTab("permissions");
    EXPECT_EQ(text("detailPermission-bundle"), m_model.text("common.none"));
}

// Opens the same product twice with a new harness in between: the detail is requested again, the
// first sheet's picture is gone and the tab starts over.
TEST_F(ProductDetailSheetTest, ReopeningLoadsAgainAndClosingForgetsThePictures)
{
    // The counter is static and may already have counted decodes elsewhere in the process, so only
    // its change over this test is compared.
    const std::size_t guiDecodesBefore = Dorvale::AppIconResolver::guiThreadDecodes();
    ASSERT_NE(openSheet(42), nullptr);
    const std::size_t detailRequests = m_server.requests("/api/products/42/detail").size();
    EXPECT_EQ(detailRequests, 1u);
    // Leaves the first sheet on another tab, so that finding "overview" after reopening shows that
    // the choice was not carried over.
    selectTab("usage");
    m_harness = std::make_unique<QmlHarness>();  // the sheet goes away
    EXPECT_EQ(m_model.productImages()->bytes("1/g0/" + QString::number(png(800, 500).size())), QByteArray());
    ASSERT_NE(openSheet(42), nullptr);
    EXPECT_EQ(m_server.requests("/api/products/42/detail").size(), 2u);
    EXPECT_EQ(sheet()->property("tab").toString(), "overview");
    EXPECT_EQ(Dorvale::AppIconResolver::guiThreadDecodes(), guiDecodesBefore) << "pictures are decoded on workers";
}

// Every card's hero fetch that ends while a sheet is open (here: 500 products the store
// has no picture for, each counting up the hero revision) must not render the sheet's
// Markdown and copy its gallery again; a change of the sheet's own data still does.
TEST_F(ProductDetailSheetTest, OtherProductsPicturesDoNotRebuildTheOpenSheet)
{
    constexpr int heroes = 500;
    ASSERT_NE(openSheet(42), nullptr);
    waitForImages();
    // Taken only after the sheet's own pictures have loaded, since their arrival may build the
    // sheet again and would blur the comparison.
    const int builds = m_model.productDetailSheetBuilds();
    const int heroRevision = m_model.heroRevision();
    for (int i = 0; i < heroes; ++i) {
        // The ids 5000 to 5499 are not in the catalogue, so each fetch ends without a picture.
        m_model.ensureHero(5000 + i);
    }
    // Five hundred fetches from the loopback store take minutes on a busy machine.
    ASSERT_TRUE(QmlHarness::waitFor([&] { return m_model.heroLoadingIDs().empty(); }, 240000));
    QmlHarness::settle();
    // Shows that the revision really moved; without it, an unchanged build count could simply mean
    // that nothing had happened.
    EXPECT_GE(m_model.heroRevision() - heroRevision, heroes) << "every arrival counted up the revision";
    EXPECT_EQ(m_model.productDetailSheetBuilds(), builds) << "the sheet was built again for other products";
    EXPECT_EQ(view().value("state").toString(), "loaded");

    // The sheet's own data: a new language builds it once more.
    ASSERT_TRUE(m_model.setLanguage(m_model.language() == "ko" ? "en" : "ko"));
    QmlHarness::settle();
    // More builds are enough here: how many times a language change builds the sheet is not fixed.
    EXPECT_GT(m_model.productDetailSheetBuilds(), builds);
}

// Saves twelve pictures, five tabs and one failed load in each language, under names such as
// "detail-ko-gallery". Apart from opening the sheets and setting the language it asserts nothing
// about what they show.
TEST_F(ProductDetailSheetTest, Screenshots)
{
    for (const char* language : {"ko", "en"}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(m_model.setLanguage(language));
        m_harness = std::make_unique<QmlHarness>();
        ASSERT_NE(openSheet(42), nullptr);
        for (const char* tab : {"overview", "gallery", "install", "usage", "permissions"}) {
            selectTab(tab);
            QmlHarness::screenshot(*m_window, std::string("detail-") + language + "-" + tab);
        }
        m_harness = std::make_unique<QmlHarness>();
        ASSERT_NE(openSheet(99), nullptr);
        QmlHarness::screenshot(*m_window, std::string("detail-") + language + "-failed");
    }
}

// A plain TEST, as the localization bundle is read without a store, a model or a window.
TEST(ProductDetailTextsTest, EveryKeyOfTheSheetHasKoreanAndEnglishTexts)
{
    // The list is kept by hand, so a new key of the sheet must be added here to be checked. The
    // number beside a key agrees with the values formatted into it: "detail.gallery_count" has 1
    // and takes one value, such as "3".
    TestSupport::expectKoreanAndEnglishTexts(
        DORVALE_LOCALIZATION_BUNDLE,
        {{"ProductDetailView.progressview", 0}, {"detail.gallery_count", 1}, {"detail.inquiry", 0},
         {"detail.inquiry_help", 0}, {"action.close", 0}, {"action.cancel", 0}, {"detail.inquiry_title", 0},
         {"detail.inquiry_blurb", 0}, {"detail.send_inquiry", 0},
         {"ProductDetailView+Content.contentunavailableview", 0}, {"detail.gallery_hint", 0},
         {"detail.bundle_size", 1}, {"ProductDetailView+Content.title", 0}, {"ProductDetailView+Content.empty", 0},
         {"detail.ai_prompt", 0}, {"ProductDetailView+Content.label", 0}, {"ProductDetailView+Content.empty-2", 0},
         {"ProductDetailView+Content.title-3", 0}, {"detail.runtime_env", 0},
         {"ProductDetailView+Content.labeledcontent", 0}, {"ProductDetailView+Content.labeledcontent-2", 0},
         {"ProductDetailView+Content.labeledcontent-3", 0}, {"ProductDetailView+Content.labeledcontent-4", 0},
         {"detail.platform_guides", 0}, {"detail.hero_image", 0}, {"detail.load_failed", 0},
         {"detail.image_load_failed", 0}, {"detail.no_images", 0}, {"detail.gallery", 0}, {"status.no_bundle", 0}});
}
