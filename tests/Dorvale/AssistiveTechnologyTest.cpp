// What assistive technology hears of the hub and the detail sheet after real clicks: the
// status line by the line it shows, each new line told to a listening screen reader, the
// sheet's texts in the tree, and chips and tabs heard selected as they are drawn.

#include "AccessibleTree.h"
#include "HeardEvents.h"
#include "HubFixture.h"
#include "ProductDetailFixture.h"
#include "WindowInputFixture.h"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Dorvale;
using namespace DorvaleTest;

namespace {

class HubHeardTest : public WindowInputFixture {
protected:
    HubHeardTest() { QAccessible::setActive(true); }

    static QQuickItem* item(QQuickWindow& window, const char* name) { return HubFixture::item(window, name); }
    /// Settings opened from the hub by its keys (Ctrl+,), once it is shown; null if it is not.
    static QQuickWindow* openSettingsByKeys(DorvaleApp& app, QQuickWindow& hub)
    {
        press(hub, Qt::Key_Comma, Qt::ControlModifier);
        QQuickWindow* settings = app.settingsWindow();
        if (settings == nullptr || !QmlHarness::waitFor([&] { return settings->isVisible(); })) {
            return nullptr;
        }
        QmlHarness::settle();
        return settings;
    }
};

class SheetHeardTest : public ProductDetailFixture {
protected:
    SheetHeardTest() { QAccessible::setActive(true); }

    [[nodiscard]] QQuickItem* shown(const QString& objectName) const
    {
        return qobject_cast<QQuickItem*>(object(objectName));
    }
    void clickOn(const QString& objectName)
    {
        QQuickItem* target = shown(objectName);
        ASSERT_NE(target, nullptr) << objectName.toStdString();
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier,
                          target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
        QmlHarness::settle();
        waitForImages();
    }
    /// The text an item shows, without markup.
    [[nodiscard]] static QString plainText(QQuickItem& text)
    {
        QString plain;
        EXPECT_TRUE(QMetaObject::invokeMethod(&text, "getText", Q_RETURN_ARG(QString, plain), Q_ARG(int, 0),
                                              Q_ARG(int, text.property("length").toInt())));
        return plain;
    }
};

}  // namespace

TEST_F(HubHeardTest, TheStatusLineIsHeardWithTheLineItShows)
{
    serveInstallable(2);
    DorvaleApp app(setup());
    AppModel& model = app.model();
    QQuickWindow* window = openSignedInHub(app);
    ASSERT_NE(window, nullptr);

    struct Case {
        const char* name;
        std::function<void()> store;
        QString line;
    };
    const Case cases[] = {
        {"a result", [this] { serveInstallable(3); }, QStringLiteral("✓ store products=3")},
        {"an error",
         [this] { m_server.reply("GET", "/api/library", TestSupport::ScriptedReply{.status = 500, .body = "{}"}); },
         QStringLiteral("✗ store ")},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        test.store();
        const HeardEvents told;
        clickOn(*window, item(*window, "refreshButton"));
        settleHub(model);
        const QString line = model.lastActionLog();
        ASSERT_TRUE(line.startsWith(test.line)) << line.toStdString();

        QQuickItem* strip = item(*window, "statusLine");
        QAccessibleInterface* heard = heardInTree(*window, strip);
        ASSERT_NE(heard, nullptr);
        EXPECT_EQ(heard->role(), QAccessible::StatusBar);
        EXPECT_EQ(heard->text(QAccessible::Name), line);
        // A screen reader listening is told the new line as it is shown.
        const QStringList announced = told.namesAnnounced(strip);
        ASSERT_FALSE(announced.isEmpty());
        EXPECT_EQ(announced.last(), line);

        QAccessibleInterface* text = heardInTree(*window, item(*window, "lastActionLog"));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(QAccessible::Name), line);
    }
}

TEST_F(HubHeardTest, RuntimeChipsAreHeardSelectedAsTheyAreDrawn)
{
    serveInstallable(1);
    DorvaleApp app(setup());
    AppModel& model = app.model();
    QQuickWindow* window = openSignedInHub(app);
    ASSERT_NE(window, nullptr);
    const QStringList chips{"runtimeChip-all", "runtimeChip-nativeApp", "runtimeChip-agentSkill"};
    for (const char* pressed : {"runtimeChip-agentSkill", "runtimeChip-all"}) {
        SCOPED_TRACE(pressed);
        clickOn(*window, item(*window, pressed));
        settleHub(model);
        for (const QString& chip : chips) {
            SCOPED_TRACE(chip.toStdString());
            QQuickItem* drawn = HubFixture::item(*window, chip);
            ASSERT_NE(drawn, nullptr);
            QAccessibleInterface* heard = heardInTree(*window, drawn);
            ASSERT_NE(heard, nullptr);
            EXPECT_EQ(drawn->property("highlighted").toBool(), chip == pressed);
            EXPECT_EQ(heard->state().selected, chip == pressed);
        }
    }
}

TEST_F(SheetHeardTest, EachTabsTextsAreInTheTreeAndTheChosenTabIsSelected)
{
    ASSERT_NE(openSheet(42), nullptr);
    struct Case {
        const char* tab;
        QStringList texts;
    };
    const Case cases[] = {
        {"install", {"detailGuideText", "detailPrompt"}},
        {"usage", {"detailUsageNotesText"}},
        {"overview", {"detailDescription"}},
    };
    QStringList tabs;
    for (const QVariant& tab : view().value("tabs").toList()) {
        tabs << tab.toMap().value("id").toString();
    }
    ASSERT_GE(tabs.size(), 3);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.tab);
        clickOn(QStringLiteral("detailTab-") + test.tab);
        ASSERT_EQ(sheet()->property("tab").toString(), test.tab);
        for (const QString& tab : tabs) {
            SCOPED_TRACE(tab.toStdString());
            QAccessibleInterface* heard = heardInTree(*m_window, shown(QStringLiteral("detailTab-") + tab));
            ASSERT_NE(heard, nullptr);
            EXPECT_EQ(heard->state().selected, tab == test.tab);
        }
        for (const QString& name : test.texts) {
            SCOPED_TRACE(name.toStdString());
            QQuickItem* text = shown(name);
            ASSERT_NE(text, nullptr);
            ASSERT_TRUE(text->isVisible());
            const QString plain = plainText(*text);
            ASSERT_FALSE(plain.trimmed().isEmpty());
            QAccessibleInterface* heard = heardInTree(*m_window, text);
            ASSERT_NE(heard, nullptr) << "left out of the tree";
            EXPECT_EQ(heard->text(QAccessible::Name), plain);
            EXPECT_FALSE(heard->text(QAccessible::Name).contains(u'<')) << "heard without markup";
        }
    }
}

// Controls whose visible word names something else too (the Apps pane's "Installed" and
// "Update" filters, the sidebar's section and the Update action; Settings' "Enable All"
// and "Disable All") are heard with what they act on, in English and Korean; the word
// shown stays their name.
TEST_F(HubHeardTest, FiltersAndSwitchesAreHeardWithWhatTheyActOn)
{
    serveInstallable(1);
    struct Heard {
        const char* control;
        const char* name;
        const char* description;
    };
    struct Case {
        const char* language;
        std::vector<Heard> hub;
        std::vector<Heard> settings;
    };
    const Case cases[] = {
        {"en",
         {{"filterInstalledOnly", "Installed", "Show only the products that are installed"},
          {"filterUpdateOnly", "Update", "Show only the products that have an update"}},
         {{"policyEnableAll", "Enable All", "Turn automatic updates on for every fleet app listed"},
          {"policyDisableAll", "Disable All", "Turn automatic updates off for every fleet app listed"}}},
        {"ko",
         {{"filterInstalledOnly", "설치됨", "설치된 제품만 보기"},
          {"filterUpdateOnly", "업데이트", "업데이트가 있는 제품만 보기"}},
         {{"policyEnableAll", "모두 켜기", "목록의 모든 함대 앱에 자동 업데이트 켜기"},
          {"policyDisableAll", "모두 끄기", "목록의 모든 함대 앱에 자동 업데이트 끄기"}}},
    };
    const auto expectHeard = [](QQuickWindow& window, QQuickItem* control, const Heard& heard) {
        SCOPED_TRACE(heard.control);
        ASSERT_NE(control, nullptr);
        QAccessibleInterface* face = heardInTree(window, control);
        ASSERT_NE(face, nullptr) << "left out of the tree";
        EXPECT_EQ(face->text(QAccessible::Name).toStdString(), heard.name);
        EXPECT_EQ(face->text(QAccessible::Description).toStdString(), heard.description);
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.language);
        DorvaleApp app(setup());
        QQuickWindow* window = openSignedInHub(app, 1280, 800, test.language);
        ASSERT_NE(window, nullptr);
        for (const Heard& heard : test.hub) {
            expectHeard(*window, item(*window, heard.control), heard);
        }
        QQuickWindow* settings = openSettingsByKeys(app, *window);
        ASSERT_NE(settings, nullptr);
        for (const Heard& heard : test.settings) {
            expectHeard(*settings, qobject_cast<QQuickItem*>(QmlHarness::find(*settings, heard.control)), heard);
        }
    }
}

// Settings holds no editable text a reader meets without a name: the language chooser
// shows its choice as text, not in an editable field of its own; in English and Korean.
TEST_F(HubHeardTest, SettingsHoldsNoEditableTextWithoutAName)
{
    for (const char* language : {"en", "ko"}) {
        SCOPED_TRACE(language);
        DorvaleApp app(setup());
        QQuickWindow* window = openHub(app, 1280, 800, language);
        ASSERT_NE(window, nullptr);
        QQuickWindow* settings = openSettingsByKeys(app, *window);
        ASSERT_NE(settings, nullptr);
        for (QAccessibleInterface* face : accessibleTree(*settings)) {
            if (face->role() != QAccessible::EditableText) {
                continue;
            }
            const QObject* object = face->object();
            EXPECT_FALSE(face->text(QAccessible::Name).isEmpty())
                << (object != nullptr ? object->metaObject()->className() : "?") << " in "
                << (object != nullptr && object->parent() != nullptr ? object->parent()->objectName().toStdString()
                                                                     : std::string());
        }
        QAccessibleInterface* chooser =
            heardInTree(*settings, qobject_cast<QQuickItem*>(QmlHarness::find(*settings, "languagePicker")));
        ASSERT_NE(chooser, nullptr);
        for (int index = 0; index < chooser->childCount(); ++index) {
            EXPECT_NE(chooser->child(index)->role(), QAccessible::EditableText);
        }
    }
}

// A gallery picture is heard by its caption, else (none, or an empty one) by its place,
// never by its file path, and in either case with what it is and what it does: which
// picture of how many, and that it opens large. In the strip and in the gallery tab's
// grid, in English and Korean.
TEST_F(SheetHeardTest, EachGalleryPictureIsHeardWithWhatItIsAndDoes)
{
    struct Case {
        const char* language;
        QString emptyCaption;  ///< the name of the second picture, whose caption is empty
        QString noCaption;     ///< the name of the third picture, which has no caption
        QString description;   ///< of the third picture
    };
    ASSERT_NE(openSheet(42), nullptr);
    for (const Case& test : {Case{"en", "Gallery picture 2 of 3", "Gallery picture 3 of 3",
                                  "Gallery picture 3 of 3: opens it large"},
                             Case{"ko", "갤러리 사진 3장 중 2번째", "갤러리 사진 3장 중 3번째",
                                  "갤러리 사진 3장 중 3번째: 크게 엽니다"}}) {
        SCOPED_TRACE(test.language);
        ASSERT_TRUE(m_model.setLanguage(test.language));
        QmlHarness::settle();
        for (const char* place : {"detailStripItem-", "detailGridItem-"}) {
            SCOPED_TRACE(place);
            clickOn(QString::fromLatin1(place) == "detailGridItem-" ? QStringLiteral("detailTab-gallery")
                                                                    : QStringLiteral("detailTab-overview"));
            const auto heard = [&](int index) {
                return heardInTree(*m_window, shown(QString::fromLatin1(place) + QString::number(index)));
            };
            ASSERT_TRUE(heard(0) && heard(1) && heard(2)) << "left out of the tree";
            EXPECT_EQ(heard(2)->text(QAccessible::Name), test.noCaption);
            EXPECT_EQ(heard(2)->text(QAccessible::Description), test.description);
            EXPECT_EQ(heard(1)->text(QAccessible::Name), test.emptyCaption);
            EXPECT_EQ(heard(0)->text(QAccessible::Name), "The ledger");
            EXPECT_TRUE(heard(0)->text(QAccessible::Description).contains(u'1'))
                << heard(0)->text(QAccessible::Description).toStdString();
        }
    }
}
