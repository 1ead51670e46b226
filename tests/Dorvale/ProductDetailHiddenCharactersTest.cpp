// The product sheet's author texts (install guide, usage, architecture, install prompt)
// and store texts (requirements, runtime, platforms, access, install-asset labels) with
// direction overrides, a bell, an escape and a hidden tag: opened from the list and paged
// by clicks in the hub window, every tab shows and reads them out as visible markers, in
// their words' own order, and the Markdown around them still renders.

#include "WindowInputFixture.h"

#include "AccessibleTree.h"
#include "HubFixture.h"
#include "QmlHarness.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

using namespace Dorvale;
using namespace DorvaleTest;

namespace {

class ProductDetailHiddenCharactersTest : public WindowInputFixture {
protected:
    ProductDetailHiddenCharactersTest() { QAccessible::setActive(true); }

    static QQuickItem* item(QQuickWindow& window, const QString& name) { return HubFixture::item(window, name); }

    /// Product 1, whose every author and store text would read "exe.png" and ring.
    void serveSpoofingProduct()
    {
        const std::string spoof = "\u202Egnp.exe\u202C\a";
        nlohmann::json product = {
            {"id", 1},
            {"name", "Product 1"},
            {"runtime", "native " + spoof},
            {"platforms", {"linux " + spoof, "mac"}},
            // A line break in a label would forge a guide line of its own.
            {"install_assets",
             {{{"platform", "mac"}, {"label", "Guide " + spoof + "\n· Forged (linux): evil.md"}, {"path", "guide.md"}}}},
        };
        const nlohmann::json item = {
            {"product", product},
            {"access_source", "store " + spoof},
            {"bundle", {{"available", true}, {"sha256", serveBundle(1, "v1")}, {"size", 100}}},
        };
        serveCatalogue({item.dump()});
        m_server.reply("GET", "/api/products/1/detail",
                       TestSupport::ScriptedReply{.body = nlohmann::json{{"detail_html", "<p>A product.</p>"},
                                                                         {"usage_path", "usage.md"},
                                                                         {"architecture_path", "arch.md"},
                                                                         {"ai_prompt_path", "prompt.md"}}
                                                          .dump()});
        const auto text = [this](const std::string& path, const std::string& body) {
            m_server.reply("GET", "/api/products/1/content-assets/" + path,
                           TestSupport::ScriptedReply{.body = body, .contentType = "text/markdown"});
        };
        text("guide.md", "Download \u202Egnp.exe\u202C then run **it**.\a");
        text("usage.md", "Download \u202Egnp.exe\u202C then run it from [the \u202Esite\u202C](https://example.com/get)."
                         "\r\n*Bell*\a and escape \x1b[2J here.");
        text("arch.md", "Layers: \u202Egnp.exe\u202C and a bell\a.");
        // A tag character carries words no one sees into what the prompt is pasted into.
        text("prompt.md", "Install \u202Egnp.exe\u202C now.\a\U000E0041");
    }

    /// What the item draws as plain text: a rich text's characters without its markup.
    static QString shownText(QQuickItem* item)
    {
        if (item->property("textFormat").toInt() == Qt::RichText) {
            QString plain;
            QMetaObject::invokeMethod(item, "getText", Q_RETURN_ARG(QString, plain), Q_ARG(int, 0),
                                      Q_ARG(int, item->property("length").toInt()));
            return plain;
        }
        return item->property("text").toString();
    }

    /// The item as drawn and as heard holds `expected` and no character that would
    /// reorder, hide or ring (a line break only where lines may be).
    static void expectShownVisibly(QQuickWindow& window, const char* name, const QString& expected, bool lines)
    {
        SCOPED_TRACE(name);
        QQuickItem* shown = item(window, QString::fromLatin1(name));
        ASSERT_NE(shown, nullptr);
        ASSERT_TRUE(shown->isVisible());
        QAccessibleInterface* heard = heardInTree(window, shown);
        ASSERT_NE(heard, nullptr) << "not heard";
        for (const QString& text : {shownText(shown), heard->text(QAccessible::Name)}) {
            EXPECT_TRUE(text.contains(expected)) << text.toStdString();
            for (const QChar character : text) {
                const bool lineBreak = character == QLatin1Char('\n') || character == QChar::LineSeparator;
                EXPECT_TRUE((lines && lineBreak) || (!lineBreak && character.category() != QChar::Other_Control &&
                                                     character.category() != QChar::Other_Format))
                    << "U+" << std::hex << static_cast<int>(character.unicode()) << " drawn raw in " << text.toStdString();
            }
        }
    }
};

}  // namespace

TEST_F(ProductDetailHiddenCharactersTest, EveryTabShowsWhatWouldReorderHideOrRing)
{
    serveSpoofingProduct();
    const QString spoof = QStringLiteral(R"(\u202egnp.exe\u202c\u0007)");
    for (const char* language : {"en", "ko"}) {
        SCOPED_TRACE(language);
        DorvaleApp app(setup());
        QQuickWindow* window = openSignedInHub(app, 860, 560, language);
        ASSERT_NE(window, nullptr);
        // The list row names the same requirements.
        clickOn(*window, item(*window, "viewModeList"));
        ASSERT_TRUE(QmlHarness::waitFor([&] { return HubFixture::shows(*window, "row-details"); }));
        expectShownVisibly(*window, "rowIdLine", "#1 · native " + spoof + " · linux " + spoof, false);
        clickOn(*window, item(*window, "row-details"));
        ASSERT_TRUE(QmlHarness::waitFor([&] { return HubFixture::shows(*window, "detailStatusChip"); }, 60000));
        window->resize(720, 480);  // the smallest window the sheet must fit
        settleHub(app.model());

        expectShownVisibly(*window, "detailRequirements",
                           "native " + spoof + " · linux " + spoof + ", mac · store " + spoof, false);
        // Spelt out, the store's line is long: it wraps rather than push the actions out.
        for (const char* action : {"detailAction-install", "detailInquiryButton", "detailCloseButton"}) {
            QQuickItem* button = item(*window, QString::fromLatin1(action));
            ASSERT_NE(button, nullptr) << action;
            EXPECT_LE(button->mapRectToScene(QRectF(0, 0, button->width(), button->height())).right(), window->width())
                << action << " runs out of the window";
        }

        clickOn(*window, item(*window, "detailTab-install"));
        expectShownVisibly(*window, "detailGuideText", QStringLiteral(R"(Download \u202egnp.exe\u202c then run it.\u0007)"),
                           true);
        expectShownVisibly(*window, "detailPrompt",
                           QStringLiteral(R"(Install \u202egnp.exe\u202c now.\u0007\U000e0041)"), true);
        // What the copy button puts on the clipboard is what the sheet shows, unrendered.
        QGuiApplication::clipboard()->clear();
        clickOn(*window, item(*window, "detailPromptCopy"));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral(R"(Install \u202egnp.exe\u202c now.\u0007\U000e0041)"));

        clickOn(*window, item(*window, "detailTab-usage"));
        expectShownVisibly(*window, "detailUsageNotesText",
                           QStringLiteral(R"(Download \u202egnp.exe\u202c then run it from the \u202esite\u202c.)"), true);
        expectShownVisibly(*window, "detailUsageNotesText", QStringLiteral(R"(Bell\u0007 and escape \u001b[2J here.)"),
                           true);
        expectShownVisibly(*window, "detailArchitectureText", QStringLiteral(R"(Layers: \u202egnp.exe\u202c and a bell\u0007.)"),
                           true);
        // The markers break no Markdown: the link is a link and the emphasis is drawn.
        const QString usageRich = item(*window, "detailUsageNotesText")->property("text").toString();
        EXPECT_TRUE(usageRich.contains(QStringLiteral("href=\"https://example.com/get\""))) << usageRich.toStdString();
        EXPECT_TRUE(usageRich.contains(QStringLiteral("italic"))) << usageRich.toStdString();
        EXPECT_FALSE(shownText(item(*window, "detailUsageNotesText")).contains(QStringLiteral(R"(\u000d)")))
            << "a CR LF line end is a line end";
        QmlHarness::screenshot(*window, std::string("detail-usage-hidden-characters-") + language);

        clickOn(*window, item(*window, "detailTab-permissions"));
        expectShownVisibly(*window, "detailPermission-runtime", "native " + spoof, false);
        expectShownVisibly(*window, "detailPermission-platforms", "linux " + spoof + ", mac", false);
        expectShownVisibly(*window, "detailPermission-access", "store " + spoof, false);
        expectShownVisibly(*window, "detailAssetLine-0",
                           QStringLiteral(R"(· Guide \u202egnp.exe\u202c\u0007\u000a· Forged (linux): evil.md (mac): guide.md)"),
                           false);
    }
}
