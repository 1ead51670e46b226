/*
 * Runs the card picker's QML view in a real window, with a fake command-line tool answering in
 * place of the vault helper. A test writes the tool's answer to files, loads the view, waits for
 * the expected block and then looks at items by object name. The QML around the picker collects
 * each reported choice in a list, so tests can tell a choice from a mere display. Further tests
 * cover a slow and a hanging helper, and what assistive technology hears from the opened list. The
 * environment and answer files must be in place before the view is loaded, because showing it
 * starts the helper.
 */
#include "KitViewSupport.h"

#include "AccessibleTree.h"
#include "GuiFixture.h"
#include "HeardEvents.h"
#include "OpenChooser.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>

#include <nlohmann/json.hpp>

using namespace DorvaleTest;

namespace {

/// The store's card picker over the real picker model and vault client, with the fake
/// tool standing in for the vault helper (reached through VESSRA_CLI_PATH).
class CredentialPickerViewTest : public GuiFixture {
protected:
    void SetUp() override
    {
        m_home.setEnv("VESSRA_CLI_PATH", std::string(FAKE_TOOL_PATH));
        m_home.setEnv("FAKE_TOOL_SCRIPT", m_home.file("vault"));
        // An empty JSON array as the default answer; the credential list gets files of its own
        // from cards().
        TestSupport::writeTestFile(m_home.file("vault/default.out"), "[]");
    }
    void TearDown() override
    {
        // TearDown also runs after an ASSERT has ended a test early, so a delay set by one test
        // does not slow down the next.
        for (const char* name : {"VESSRA_CLI_PATH", "FAKE_TOOL_SCRIPT", "FAKE_TOOL_SLEEP"}) {
            m_home.setEnv(name, std::nullopt);
        }
    }
    // Sets the output, exit code and error text of the next credential listing. All three files
    // are written on every call, so a failure from an earlier case does not leak into a later one:
    // the Korean pass ends with exit code 3 and the English pass starts with 0.
    void cards(const nlohmann::json& list, int code = 0, const std::string& error = {})
    {
        TestSupport::writeTestFile(m_home.file("vault/credential_list.out"), list.dump());
        TestSupport::writeTestFile(m_home.file("vault/credential_list.code"), std::to_string(code));
        TestSupport::writeTestFile(m_home.file("vault/credential_list.err"), error);
    }
    // Builds cards numbered from 1 whose host fits the store's hint, so the kind decides whether
    // they are offered. Odd numbers have a stored secret and even ones do not: card-01 is ready,
    // card-02 is not. The two-digit padding keeps name order and numeric order the same.
    static nlohmann::json storeCards(int count, const std::string& kind = "apiToken")
    {
        nlohmann::json list = nlohmann::json::array();
        for (int index = 1; index <= count; ++index) {
            char id[16];
            std::snprintf(id, sizeof id, "card-%02d", index);
            list.push_back({{"id", id}, {"name", std::string("Varn ") + id}, {"kind", kind}, {"host", "varn.example"},
                            {"account", "buyer@example.com"}, {"secretStored", index % 2 == 1}});
        }
        return list;
    }
    QQuickWindow* load(QmlHarness& harness, KitLocalization& localization, const QString& selectedID = {})
    {
        // Both placeholders are filled in a single pass, so a "%2" inside the bundle path would
        // not be replaced. The id lands inside a QML string literal and must not contain quotes or
        // backslashes. The view gets a plain pointer to the localization object, which therefore
        // has to outlive the harness.
        return loadKitView(harness, QStringLiteral(R"(
    property var loc: null
    property var picks: []
    ColumnLayout {
        x: 16; y: 12
        width: root.width - 32
        DorvaleCredentialPicker {
            objectName: "storePicker"
            Layout.fillWidth: true
            loc: root.loc
            localizationBundle: "%1"
            selectedID: "%2"
            onSelectedIDPicked: id => root.picks = root.picks.concat([id])
        }
    })").arg(QString::fromUtf8(DORVALE_LOCALIZATION_BUNDLE), selectedID),
                           {{QStringLiteral("loc"), QVariant::fromValue<QObject*>(&localization.loc)}}, 520, 300);
    }
    /// The view loaded and shown with its cards listed; the chooser, or null when the
    /// window or the list did not come.
    QQuickItem* showCards(QmlHarness& harness, KitLocalization& localization, QQuickWindow*& window,
                          const QString& selectedID = {})
    {
        // Set before the early returns, so the caller has the window even when no chooser is
        // returned. The window and the chooser go away with the harness and must not be used after
        // it.
        window = load(harness, localization, selectedID);
        if (window == nullptr) {
            return nullptr;
        }
        QmlHarness::show(*window);
        // The cards arrive asynchronously after the window is shown, and the chooser is not
        // visible while the picker is still loading.
        if (!waitForBlock(*window, "cards")) {
            return nullptr;
        }
        QmlHarness::settle();
        return qobject_cast<QQuickItem*>(findObject(*window, "credential-picker"));
    }
    // Returns the object behind the picker that holds its block and selection, or null when the
    // picker is not there. Tests use it to read the state directly and to change the selection
    // without going through the chooser.
    static QObject* source(QQuickWindow& window)
    {
        QObject* picker = findObject(window, "storePicker");
        return picker != nullptr ? picker->property("source").value<QObject*>() : nullptr;
    }
    static bool waitForBlock(QQuickWindow& window, const char* block)
    {
        // The source is looked up anew on each poll, and a picker that does not exist yet counts
        // as still waiting.
        return QmlHarness::waitFor([&] { return source(window) && source(window)->property("block").toString() == block; }, 60000);
    }
    // True only if the item and its parents are visible, since isVisible() reports the effective
    // value. A name that is not found counts as not shown, so the lists of hidden ids accept both
    // a hidden item and one that was never created.
    static bool shown(QQuickWindow& window, const QString& objectName)
    {
        auto* item = qobject_cast<QQuickItem*>(findObject(window, objectName));
        return item != nullptr && item->isVisible();
    }
};

}  // namespace

TEST_F(CredentialPickerViewTest, EveryStateWithItsIdentifiersInBothLanguages)
{
    struct Case {
        const char* name;
        nlohmann::json list;
        int code;
        const char* block;
        std::vector<const char*> shownIds;
        std::vector<const char*> hiddenIds;
    };
    // 40 and 41 cards lie on either side of the search field's limit. The password cards load fine
    // but do not fit the hint, and the nonzero exit code makes the vault unavailable whatever the
    // list holds.
    const Case cases[] = {
        {"41 cards", storeCards(41), 0, "cards",
         {"credential-picker", "credential-picker-search", "credential-picker-new"},
         {"credential-picker-empty", "credential-picker-vault-unavailable"}},
        {"40 cards", storeCards(40), 0, "cards", {"credential-picker", "credential-picker-new"},
         {"credential-picker-search", "credential-picker-empty"}},
        {"none match", storeCards(3, "password"), 0, "empty", {"credential-picker-empty", "credential-picker-new"},
         {"credential-picker", "credential-picker-search", "credentialPickerStatus"}},
        {"vault unavailable", nlohmann::json::array(), 3, "vaultUnavailable", {"credential-picker-vault-unavailable"},
         {"credential-picker", "credential-picker-empty", "credential-picker-new"}},
    };
    for (const char* language : {"ko", "en"}) {
        // Lives outside the inner loop and so outlasts each case's harness, whose view points to
        // it.
        KitLocalization localization(m_home.path());
        ASSERT_TRUE(localization.loc.setLanguage(language));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(language) + " " + c.name);
            cards(c.list, c.code, c.code != 0 ? "vault <b>locked</b>" : "");
            // A fresh harness for each case, so the view starts from nothing and asks the helper
            // again.
            QmlHarness harness;
            QQuickWindow* window = load(harness, localization);
            ASSERT_NE(window, nullptr);
            QmlHarness::show(*window);
            ASSERT_TRUE(waitForBlock(*window, c.block)) << source(*window)->property("block").toString().toStdString();
            QmlHarness::settle();
            for (const char* id : c.shownIds) {
                EXPECT_TRUE(shown(*window, id)) << id << " is not shown";
            }
            for (const char* id : c.hiddenIds) {
                EXPECT_FALSE(shown(*window, id)) << id << " is shown";
            }
            EXPECT_EQ(property(*window, "credentialPickerTitle", "text").toString(),
                      std::string(language) == "ko" ? QStringLiteral("스토어 API 토큰 카드") : QStringLiteral("Store API token card"));
            if (c.code != 0) {
                // Only part of the text is compared, because the client puts its own words in
                // front of the helper's error output. The plain text format makes the tags appear
                // as typed instead of turning the word bold.
                EXPECT_TRUE(property(*window, "credentialPickerVaultMessage", "text").toString().contains("vault <b>locked</b>"));
                EXPECT_EQ(property(*window, "credentialPickerVaultMessage", "textFormat").toInt(), Qt::PlainText);
            }
            if (c.list.size() >= 40 && c.code == 0) {
                // One more than the cards, for the "none" option: 41 cards give 42 rows.
                EXPECT_EQ(property(*window, "credential-picker", "count").toInt(), static_cast<int>(c.list.size()) + 1);
            }
            if (std::string(language) == "ko") {
                expectHangulInNotoCjk(*window, "credentialPickerFooter");
            }
            std::string shot = std::string("credential-picker-") + c.block + "-" + language;
            // The cases with 40 and 41 cards share the block name "cards", so their screenshots
            // are named by count; otherwise the second would overwrite the first.
            if (c.list.size() >= 40) {
                shot = std::string("credential-picker-") + std::to_string(c.list.size()) + "-cards-" + language;
            }
            QmlHarness::screenshot(*window, shot);
            EXPECT_TRUE(window->property("picks").toList().isEmpty()) << "showing the view reports nothing";
        }
    }
}

TEST_F(CredentialPickerViewTest, LoadingStateWhileTheVaultAnswers)
{
    KitLocalization localization(m_home.path());
    ASSERT_TRUE(localization.loc.setLanguage("ko"));
    cards(storeCards(2));
    // Holds the helper's answer back so that the loading block can be seen. It is read right after
    // showing, without a wait that might let the cards arrive.
    m_home.setEnv("FAKE_TOOL_SLEEP", std::string("1"));
    QmlHarness harness;
    QQuickWindow* window = load(harness, localization);
    ASSERT_NE(window, nullptr);
    QmlHarness::show(*window);
    EXPECT_EQ(source(*window)->property("block").toString(), "loading");
    EXPECT_TRUE(shown(*window, "credentialPickerLoading"));
    EXPECT_FALSE(shown(*window, "credential-picker"));
    QmlHarness::screenshot(*window, "credential-picker-loading-ko");
    EXPECT_TRUE(waitForBlock(*window, "cards"));
}

// A vault helper that never answers (and ignores the request to stop): closing the
// section cancels the load and returns at once instead of waiting for the helper.
TEST_F(CredentialPickerViewTest, ClosingTheSectionDuringAHungLoadReturnsPromptly)
{
    KitLocalization localization(m_home.path());
    cards(storeCards(2));
    m_home.setEnv("FAKE_TOOL_SLEEP", std::string("30"));
    m_home.setEnv("FAKE_TOOL_IGNORE_TERM", std::string("1"));
    // The helper creates this file once it runs. Waiting for it below makes sure that the view is
    // closed during a real call; closed any earlier, the test could pass without a hanging helper.
    m_home.setEnv("FAKE_TOOL_READY", m_home.file("helper-started"));
    // Held by pointer so that the test can destroy it at a chosen moment and time that step.
    auto harness = std::make_unique<QmlHarness>();
    QQuickWindow* window = load(*harness, localization);
    ASSERT_NE(window, nullptr);
    QmlHarness::show(*window);
    ASSERT_TRUE(QmlHarness::waitFor([&] { return std::filesystem::exists(m_home.file("helper-started")); }, 60000));
    EXPECT_EQ(source(*window)->property("block").toString(), "loading");

    const auto started = std::chrono::steady_clock::now();
    // The window pointer is dangling from here on. Settling is part of the measured time, so
    // cleanup that was merely put off to the event loop counts as well.
    harness.reset();  // the section and its picker go
    QmlHarness::settle();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1000))
        << "closing waited for the vault helper";
    // These two are not in TearDown's list and are cleared here.
    m_home.setEnv("FAKE_TOOL_IGNORE_TERM", std::nullopt);
    m_home.setEnv("FAKE_TOOL_READY", std::nullopt);
}

TEST_F(CredentialPickerViewTest, ChoicesReachTheOwnerTrimmedButNotTheFirstValue)
{
    nlohmann::json list = storeCards(4);
    // Index 2 is card-03. Its new name starts with "<" and sorts ahead of the "Varn" names, which
    // moves it to the first row after "none".
    list[2]["name"] = "<b>Bold</b> card";
    // card-03 has an odd number and would count as ready; without the field its state is unknown,
    // which the view shows as not set.
    list[2].erase("secretStored");
    cards(list);
    KitLocalization localization(m_home.path());
    ASSERT_TRUE(localization.loc.setLanguage("ko"));
    QmlHarness harness;
    QQuickWindow* window = nullptr;
    QQuickItem* picker = showCards(harness, localization, window, QStringLiteral("card-02"));
    ASSERT_NE(picker, nullptr);
    // By name: none, "<b>Bold</b> card" (card-03), card-01, card-02, card-04.
    EXPECT_EQ(picker->property("currentIndex").toInt(), 3);
    EXPECT_TRUE(shown(*window, "credentialPickerStatus"));
    EXPECT_EQ(property(*window, "credentialPickerSecretStatus", "text").toString(), QStringLiteral("비밀 미설정 — Vessra에서 채우세요"));
    EXPECT_EQ(property(*window, "credentialPickerProvider", "text").toString(), "vessra-local");
    EXPECT_TRUE(window->property("picks").toList().isEmpty()) << "the stored choice is not reported";

    // Emits the chooser's signal as if the user had picked row 1, which is card-03.
    emitIndexSignal(picker, "activated", 1);
    EXPECT_EQ(picker->property("displayText").toString(), "<b>Bold</b> card") << "a card name is plain text";
    EXPECT_EQ(property(*window, "credentialPickerSecretStatus", "text").toString(), QStringLiteral("비밀 미설정 — Vessra에서 채우세요"));
    // Row 2 is card-01, whose odd number means a stored secret, so the status text changes.
    emitIndexSignal(picker, "activated", 2);
    EXPECT_EQ(property(*window, "credentialPickerSecretStatus", "text").toString(), QStringLiteral("비밀 준비됨"));
    QmlHarness::screenshot(*window, "credential-picker-chosen-ko");
    // Changes the selection behind the chooser's back and with white space round it. The owner
    // still hears of it, trimmed to "card-04".
    source(*window)->setProperty("selectedID", QStringLiteral("  card-04 \n"));
    emitIndexSignal(picker, "activated", 0);
    EXPECT_FALSE(shown(*window, "credentialPickerStatus")) << "nothing chosen: no status row";

    const QVariantList picks = window->property("picks").toList();
    // One entry for each change, in order: row 1, row 2, the value set on the source and row 0,
    // which reports an empty id. The initial card-02 is missing because it was never a change.
    EXPECT_EQ(picks, (QVariantList{"card-03", "card-01", "card-04", ""}));

    // A later selected id from the owner does not reset the shown model.
    findObject(*window, "storePicker")->setProperty("selectedID", QStringLiteral("card-02"));
    QmlHarness::settle();
    // Still empty from choosing row 0: the picker's property gives the source its first value and
    // does not overwrite a choice the user has made since.
    EXPECT_EQ(source(*window)->property("selectedID").toString(), QString());
}

TEST_F(CredentialPickerViewTest, TheOpenedOptionsAreHeardByTheirNames)
{
    // Qt can leave accessibility switched off when no assistive technology is running, so it is
    // turned on before the view is built.
    QAccessible::setActive(true);
    nlohmann::json list = storeCards(2);
    list[1]["name"] = "<b>Bold</b> card";
    cards(list);
    KitLocalization localization(m_home.path());
    ASSERT_TRUE(localization.loc.setLanguage("ko"));
    QmlHarness harness;
    QQuickWindow* window = nullptr;
    QQuickItem* picker = showCards(harness, localization, window);
    ASSERT_NE(picker, nullptr);
    // mapToScene gives the position within the window, which is what a click sent to the window
    // expects.
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                      picker->mapToScene(QPointF(picker->width() / 2, picker->height() / 2)).toPoint());
    QObject* popup = picker->property("popup").value<QObject*>();
    ASSERT_NE(popup, nullptr);
    // "opened" turns true when the popup's opening transition has finished, so the rows are not
    // measured while they are still moving.
    ASSERT_TRUE(QmlHarness::waitFor([&] { return popup->property("opened").toBool(); }));
    QmlHarness::settle();

    // The options as drawn, top to bottom.
    auto* listView = popup->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(listView, nullptr);
    // A list view keeps its rows under its own content item, so they are one level below the
    // popup's content.
    auto* rows = listView->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(rows, nullptr);
    QList<QQuickItem*> options;
    for (QQuickItem* shown : rows->childItems()) {
        // The content item can have other children, such as a highlight, so rows are picked by
        // class. Asking by class name needs no private Qt header.
        if (shown->inherits("QQuickItemDelegate") && shown->isVisible()) {
            options << shown;
        }
    }
    // Child items need not be in the order they appear on screen, so they are sorted by vertical
    // position.
    std::sort(options.begin(), options.end(),
              [](QQuickItem* one, QQuickItem* other) { return one->mapToScene({}).y() < other->mapToScene({}).y(); });
    QStringList heard;
    for (QQuickItem* option : options) {
        QAccessibleInterface* face = heardInTree(*window, option);
        ASSERT_NE(face, nullptr);
        heard << face->text(QAccessible::Name);
    }
    // The markup is part of the spoken name as typed, and its "<" puts that card ahead of "Varn
    // card-01".
    EXPECT_EQ(heard, (QStringList{QStringLiteral("선택 안 함"), "<b>Bold</b> card", "Varn card-01"}));
}

// The arrow keys move through the open options while the keyboard stays with the
// chooser: each option reached is told as the focus and is heard selected.
TEST_F(CredentialPickerViewTest, MovingThroughTheOpenOptionsIsTold)
{
    cards(storeCards(2));
    for (const char* language : {"en", "ko"}) {
        SCOPED_TRACE(language);
        KitLocalization localization(m_home.path());
        ASSERT_TRUE(localization.loc.setLanguage(language));
        QmlHarness harness;
        QQuickWindow* window = nullptr;
        QQuickItem* picker = showCards(harness, localization, window);
        ASSERT_NE(picker, nullptr);
        // Key presses go to the item with active focus, so the chooser needs it before the list is
        // opened by keyboard.
        picker->forceActiveFocus(Qt::TabFocusReason);
        // Created once the chooser has focus, so what it holds comes from opening the list and
        // moving through it.
        const HeardEvents told;
        ASSERT_TRUE(openByKeys(*window, *picker));
        // Nothing is chosen, so the list opens on row 0, the "none" option. Each press moves down
        // by one, and the step number equals the highlighted row: 1 and 2 for the two cards.
        for (int step = 1; step <= 2; ++step) {
            SCOPED_TRACE(step);
            QTest::keyClick(window, Qt::Key_Down);
            QmlHarness::settle();
            ASSERT_EQ(picker->property("highlightedIndex").toInt(), step);
            EXPECT_TRUE(toldAsReached(*window, *picker, told));
        }
        EXPECT_TRUE(picker->hasActiveFocus()) << "the keyboard stays with the chooser";
        // Closes the list before the window is destroyed at the end of this pass.
        QTest::keyClick(window, Qt::Key_Escape);
        QmlHarness::settle();
    }
}
