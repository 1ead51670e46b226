// The account pane of the hub window over the real model and facade: the loopback store,
// the fake vault helper and an in-memory keychain.

#include "AccessibleTree.h"
#include "ActionsFixture.h"
#include "HeardEvents.h"
#include "HubFixture.h"
#include "QmlHarness.h"
#include "KitViewSupport.h"

#include "Dorvale/DorvaleApp.h"

#include "LocalizedKeys.h"

#include "DorvaleCore/VarnEndpoint.h"
#include "VarnCoreKit/CredentialStore.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace Dorvale;
using namespace DorvaleTest;
using TestSupport::ScriptedReply;

namespace {

// Both secrets are typed into the masked fields and later searched for in log lines and accessible
// texts, so each must be a string that no label, server message or other log text contains.
constexpr const char* password = "pw-secret-1";
constexpr const char* token = "tok-secret-2";
// Each field that hides what is typed, with what the tests type into it.
constexpr std::pair<const char*, const char*> secretFields[] = {{"accountPassword", password}, {"accountToken", token}};

// The buttons that enable rules switch, in the order of each case's flags.
const std::vector<const char*> ruledButtons{"accountSignInWeb", "accountSignIn", "accountSignInVault",
                                            "accountApplyToken"};

// Tests first prepare the home, the token and the server replies, then call openAccount, which
// builds the application on top of them. A test that changes the environment or the saved
// credentials for a new case has to open the account again. The helpers find items by object name,
// so renaming an item in the QML breaks them.
class HubAccountPaneTest : public ActionsFixture {
protected:
    // The replies are set before an application exists, so its first refresh already finds them.
    // The "2 items" that several tests expect rests on the catalogue size given here.
    HubAccountPaneTest()
    {
        serveCatalogue(2);
        // Two store cards, each the kind and host the picker looks for.
        scriptTool("credential list --tenant all --json",
                   R"([{"id":"c1","name":"Store card","kind":"apiToken","host":"varn.example","secretStored":true},)"
                   R"({"id":"c2","name":"Spare card","kind":"apiToken","host":"varn.example","secretStored":true}])");
    }

    // Tests write this file through CredentialStore without telling the application, so the path
    // has to be the one the application reads under the test's home.
    [[nodiscard]] std::string credentialsFile() const
    {
        return m_home.file("Library/Application Support/Varn/credentials.env");
    }

    /// A new application in English (the one before goes), its window after the first
    /// refresh, showing the account section.
    QQuickWindow* openAccount(bool developerTools = false)
    {
        // The right side of the assignment below runs before the old pointer is released, so
        // without this reset two applications would be alive at once over the same home and
        // server. A model reference or window pointer from an earlier call must not be used after
        // this line; tests that loop over cases fetch both again.
        m_app.reset();
        m_app = std::make_unique<DorvaleApp>(setup());
        // The language is set before the window opens because the tests compare English texts. A
        // failure here is recorded but does not stop the opening.
        EXPECT_TRUE(m_app->model().setLanguage("en"));
        m_app->model().setShowDeveloperTools(developerTools);
        QQuickWindow* window = HubFixture::openWindow(*m_app);
        if (window == nullptr) {
            return nullptr;
        }
        // The window starts on another section, so the account pane has to be visited. The settle
        // after the click takes in whatever that visit starts.
        HubFixture::click(HubFixture::item(*window, "sidebar-account"));
        HubFixture::settle(m_app->model());
        return window;
    }

    /// Opens the advanced group, in a window tall enough to show all of it.
    static void expandAdvanced(QQuickWindow& window, AppModel& model)
    {
        // The default height would leave part of the opened group outside the window.
        window.resize(window.width(), 1240);
        // The button is a toggle and the open state lives in the model, so clicking while the
        // group is already open would close it.
        if (!model.showVaultAdvanced()) {
            HubFixture::click(HubFixture::item(window, "accountVaultToggle"));
        }
        QmlHarness::settle();
    }

    /// Types into a field as the user would: the text changes, then the edit is reported.
    static void type(QQuickWindow& window, const QString& field, const QString& text)
    {
        QQuickItem* item = HubFixture::item(window, field);
        // A failed ASSERT returns from this helper only; the calling test runs on after recording
        // the failure.
        ASSERT_NE(item, nullptr);
        // Setting the property from code does not emit textEdited, which Qt Quick keeps for edits
        // by the user. Invoking the signal by hand afterwards lets its handler read the new text;
        // in the reverse order it would read the old one.
        item->setProperty("text", text);
        QMetaObject::invokeMethod(item, "textEdited");
        QmlHarness::settle();
    }

    // The item's isEnabled also takes its parents into account, so a button inside a disabled
    // group counts as disabled. An item that is not found gives false as well.
    static bool enabled(QQuickWindow& window, const char* objectName)
    {
        QQuickItem* item = HubFixture::item(window, objectName);
        return item != nullptr && item->isEnabled();
    }

    // Reads the text property by name, so labels, buttons and input fields can all be asked the
    // same way. An item that is not found gives an empty string, as does one without text.
    static QString shownText(QQuickWindow& window, const char* objectName)
    {
        QQuickItem* item = HubFixture::item(window, objectName);
        return item == nullptr ? QString() : item->property("text").toString();
    }

    // Gives null while the picker does not exist or has no source yet. Callers therefore poll it
    // and check for null before they read the block property.
    static QObject* pickerSource(QQuickWindow& window)
    {
        QObject* picker = findObject(window, "dorvaleCredentialPicker");
        return picker == nullptr ? nullptr : picker->property("source").value<QObject*>();
    }

    // Held by the fixture so that the window returned by openAccount and the model stay usable
    // after the helper returns. As a member of the derived class it is destroyed before the
    // inherited home, server and workspace.
    std::unique_ptr<DorvaleApp> m_app;
};

}  // namespace

TEST_F(HubAccountPaneTest, EachAccountStateShowsItsGroupsAndItsLowerBlock)
{
    // An empty token stands for a guest. An empty host means that the host row must be hidden, not
    // that it shows an empty text.
    struct Case {
        const char* name;
        std::optional<std::string> token;
        const char* status;
        std::optional<const char*> host;
        const char* plan;
        const char* productCount;
        bool actions;
        const char* screenshot;
    };
    const std::vector<Case> cases{
        {"signed out", std::nullopt, "signedOut", std::nullopt, "None", "0 items", false, "account-signed-out"},
        {"signed in", "aku", "signedIn", "127.0.0.1", "device-sso", "2 items", true, "account-signed-in"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The token has to be in place before the application is built, since the first refresh
        // inside openAccount settles which session the pane shows.
        keepToken(c.token);
        QQuickWindow* window = openAccount();
        ASSERT_NE(window, nullptr);
        AppModel& model = m_app->model();

        EXPECT_TRUE(HubFixture::shows(*window, "accountStatusGroup"));
        EXPECT_EQ(shownText(*window, "accountStatus"), c.status);
        EXPECT_EQ(HubFixture::shows(*window, "accountHost"), c.host.has_value());
        if (c.host) {
            EXPECT_EQ(shownText(*window, "accountHost"), *c.host);
        }
        EXPECT_EQ(shownText(*window, "accountPlan"), c.plan);
        EXPECT_EQ(shownText(*window, "accountProductCount"), c.productCount);
        EXPECT_EQ(shownText(*window, "accountResolvedURL").toStdString(), m_server.baseURL());
        EXPECT_FALSE(HubFixture::shows(*window, "accountFleetCount")) << "developer tools are off";
        // The apps pane, shown first, loaded the list; for a guest that failed for want of
        // a sign-in, and the box shows it whatever the session.
        EXPECT_EQ(HubFixture::shows(*window, "accountSyncIssue"), !c.token.has_value());
        EXPECT_EQ(HubFixture::shows(*window, "accountSignedInActions"), c.actions);
        // The forms and the signed-in actions exclude each other, so one flag gives the
        // expectation for both: with actions true, each of these four blocks must be hidden.
        for (const char* block : {"accountSignedOutForms", "accountBrowserGroup", "accountEmailGroup",
                                  "accountVaultAdvanced"}) {
            EXPECT_EQ(HubFixture::shows(*window, block), !c.actions) << block;
        }
        EXPECT_EQ(QmlHarness::text(*window, "accountTitle"), "Account");
        QmlHarness::screenshot(*window, std::string(c.screenshot) + "-en");

        // The language changes while the window is open, so the checks below also show that texts
        // already on screen are replaced without opening the pane again.
        ASSERT_TRUE(model.setLanguage("ko"));
        QmlHarness::settle();
        EXPECT_EQ(QmlHarness::text(*window, "accountTitle"), "계정");
        EXPECT_EQ(shownText(*window, "accountStatus"), c.status) << "the session's own name, not looked up";
        if (!c.actions) {
            EXPECT_EQ(shownText(*window, "accountPlan"), "없음");
            EXPECT_EQ(shownText(*window, "accountSignInWeb"), "브라우저로 로그인");
        } else {
            EXPECT_EQ(shownText(*window, "accountSignOut"), "로그아웃");
        }
        QmlHarness::screenshot(*window, std::string(c.screenshot) + "-ko");
    }
}

TEST_F(HubAccountPaneTest, BeforeTheFirstRefreshOnlyTheSummaryAndTheFormsShow)
{
    // This test builds its own application because openAccount settles the model, and by then the
    // state before the first refresh is gone.
    DorvaleApp app(setup());
    AppModel& model = app.model();
    ASSERT_TRUE(model.setLanguage("en"));
    // The refresh's result waits in the event queue until events are processed.
    QQuickWindow* window = app.openHubWindow();
    ASSERT_NE(window, nullptr);
    // The section is set directly and nothing is settled before the checks, since processing
    // events would deliver the waiting refresh and fill the account. The assertion on the next
    // line confirms that this has not happened.
    window->setProperty("section", QStringLiteral("account"));
    ASSERT_FALSE(model.account().has_value());
    EXPECT_TRUE(HubFixture::shows(*window, "accountSummary"));
    EXPECT_FALSE(HubFixture::shows(*window, "accountStatusGroup"));
    EXPECT_TRUE(HubFixture::shows(*window, "accountSignedOutForms"));
    EXPECT_FALSE(HubFixture::shows(*window, "accountSignedInActions"));
    // Takes in the pending refresh while the window and the application still exist.
    HubFixture::settle(model);
}

TEST_F(HubAccountPaneTest, DeveloperToolsAddTheFleetRow)
{
    // The variable has to be set before openAccount builds the application; the matching setting
    // is switched on by the argument of that call.
    m_home.setEnv("VARN_DEV", "1");
    QQuickWindow* window = openAccount(true);
    ASSERT_NE(window, nullptr);
    AppModel& model = m_app->model();
    ASSERT_TRUE(HubFixture::shows(*window, "accountFleetCount"));
    // A library that is not there counts as zero apps, so the row is then expected to read "0
    // apps".
    const std::size_t apps = model.library() ? model.library()->apps.size() : 0;
    EXPECT_EQ(shownText(*window, "accountFleetCount"), QStringLiteral("%1 apps").arg(apps));
    // Only the setting is switched off and the variable stays, which shows that the open pane
    // follows the setting by itself.
    model.setShowDeveloperTools(false);
    QmlHarness::settle();
    EXPECT_FALSE(HubFixture::shows(*window, "accountFleetCount"));
}

// Each rule asks only whether its own fields are non-empty, without trimming. Web sign-in needs no
// field, e-mail sign-in needs both the address and the password, and the card and the token each
// need just their own value.
TEST_F(HubAccountPaneTest, EnableRulesCountSpacesAsFilledAndBusyDisablesOnlySignInAndSync)
{
    struct Case {
        const char* name;
        QString email, password, tokenText, card;
        bool busy;
        // accountSignInWeb, accountSignIn, accountSignInVault, accountApplyToken
        std::vector<bool> enabled;
    };
    // In the third case the password is empty, so e-mail sign-in stays off despite a filled
    // address, while the token of one space is enough to enable its button: true, false, false,
    // true.
    const std::vector<Case> cases{
        {"empty form", "", "", "", "", false, {true, false, false, false}},
        {"an e-mail of spaces and a password", "   ", "p", "", "", false, {true, true, false, false}},
        {"an empty password whatever the e-mail", "a@b.c", "", " ", "", false, {true, false, false, true}},
        {"a card of spaces counts", "", " ", "", " ", false, {true, false, true, false}},
        {"busy disables every sign-in", "a@b.c", "p", "t", "c1", true, {false, false, false, false}},
    };
    QQuickWindow* window = openAccount();
    ASSERT_NE(window, nullptr);
    AppModel& model = m_app->model();
    expandAdvanced(*window, model);
    // The picker gets its cards asynchronously, so the cases begin only when it reports the block
    // with the cards. The first call in the condition guards the second against a null source.
    ASSERT_TRUE(QmlHarness::waitFor([&] { return pickerSource(*window) &&
                                                 pickerSource(*window)->property("block") == "cards"; }, 10000));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case types all three fields, even the empty ones, because the window is shared and
        // the values of the case before would otherwise remain.
        type(*window, "accountEmail", c.email);
        type(*window, "accountPassword", c.password);
        type(*window, "accountToken", c.tokenText);
        // The card goes straight into the model, which allows a value that no card in the list
        // has, such as a single space.
        model.setVaultCardField(c.card);
        // The promise is kept outside the block below because the model has to stay busy through
        // all the checks; it is fulfilled only at the end of the case.
        std::optional<std::promise<void>> gate;
        if (c.busy) {
            gate = holdGate(model);
            ASSERT_TRUE(QmlHarness::waitFor([&] { return model.isBusy(); }));
        }
        QmlHarness::settle();
        // The typed values are the model's, as typed.
        EXPECT_EQ(model.emailField(), c.email);
        EXPECT_EQ(model.passwordField(), c.password);
        EXPECT_EQ(model.tokenField(), c.tokenText);
        // Buttons and flags are paired by position, so a button added to ruledButtons needs a flag
        // at the same place in each case.
        for (std::size_t index = 0; index < ruledButtons.size(); ++index) {
            EXPECT_EQ(enabled(*window, ruledButtons[index]), c.enabled[index]) << ruledButtons[index];
        }
        EXPECT_TRUE(enabled(*window, "accountOpenSite")) << "never disabled";
        if (gate) {
            // Releasing the gate and waiting for the model to become idle keeps the busy state
            // from reaching a later case or the teardown.
            gate->set_value();
            ASSERT_TRUE(QmlHarness::waitFor([&] { return !model.isBusy(); }));
            HubFixture::settle(model);
        }
    }
}

TEST_F(HubAccountPaneTest, WhileBusyTheSignOutAndSiteButtonsStillWork)
{
    keepToken("aku");
    QQuickWindow* window = openAccount();
    ASSERT_NE(window, nullptr);
    AppModel& model = m_app->model();
    // The failing library brings up the sync issue box, whose two buttons are needed for the busy
    // checks below. The refresh must finish before the gate is taken.
    m_server.reply("GET", "/api/library", ScriptedReply{.status = 500, .body = R"({"message":"down"})"});
    model.refreshSoftwareLibrary();
    HubFixture::settle(model);
    ASSERT_TRUE(HubFixture::shows(*window, "accountSyncIssue"));

    std::promise<void> gate = holdGate(model);
    ASSERT_TRUE(QmlHarness::waitFor([&] { return model.isBusy(); }));
    // While the gate is held, these two buttons are disabled, whereas signing out and opening the
    // site stay clickable.
    EXPECT_FALSE(enabled(*window, "accountSyncRetry"));
    EXPECT_FALSE(enabled(*window, "accountSwitchWebSignIn"));
    EXPECT_TRUE(enabled(*window, "accountSignOut"));
    EXPECT_TRUE(enabled(*window, "accountOpenWeb"));
    HubFixture::click(HubFixture::item(*window, "accountOpenWeb"));
    ASSERT_TRUE(QmlHarness::waitFor([&] { return !m_workspace.openedSoFar().empty(); }));
    EXPECT_EQ(m_workspace.openedSoFar().back(), m_server.baseURL());
    // Dropped by the gate: still signed in afterwards.
    HubFixture::click(HubFixture::item(*window, "accountSignOut"));
    // The sign-out was clicked while the gate was held. Only after the release and the settle can
    // a late sign-out show up, so the session is checked after both, in the pane and in the
    // keychain.
    gate.set_value();
    ASSERT_TRUE(QmlHarness::waitFor([&] { return !model.isBusy(); }));
    HubFixture::settle(model);
    EXPECT_TRUE(HubFixture::shows(*window, "accountSignedInActions"));
    EXPECT_TRUE(keptToken().has_value());
}

TEST_F(HubAccountPaneTest, TheSyncIssueBoxFollowsTheErrorWhateverTheSession)
{
    struct Case {
        const char* name;
        std::optional<std::string> token;
        bool actions;
    };
    const std::vector<Case> cases{
        {"signed in, the store fails", "aku", true},
        {"signed out, nobody to load for", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        keepToken(c.token);
        // The case before may have left the library reply failing, so the working catalogue is
        // served again before the new application loads.
        serveCatalogue(2);
        QQuickWindow* window = openAccount();
        ASSERT_NE(window, nullptr);
        AppModel& model = m_app->model();
        // The guest already has an error from the first load, while the signed-in user has none
        // until the reply is changed below.
        EXPECT_EQ(HubFixture::shows(*window, "accountSyncIssue"), !c.token.has_value());

        // The message contains markup on purpose: together with the text format check below it
        // shows that server text is displayed literally and not rendered as bold.
        m_server.reply("GET", "/api/library", ScriptedReply{.status = 500, .body = R"({"message":"<b>down</b>"})"});
        model.refreshSoftwareLibrary();
        HubFixture::settle(model);
        ASSERT_TRUE(model.softwareError().has_value());
        ASSERT_TRUE(HubFixture::shows(*window, "accountSyncIssue"));
        EXPECT_EQ(shownText(*window, "accountSyncIssueText").toStdString(), *model.softwareError());
        EXPECT_EQ(HubFixture::item(*window, "accountSyncIssueText")->property("textFormat").toInt(), Qt::PlainText);
        EXPECT_EQ(shownText(*window, "accountSyncIssueTitle"), "Could not load your products");
        EXPECT_EQ(HubFixture::shows(*window, "accountSignedInActions"), c.actions);
        EXPECT_TRUE(enabled(*window, "accountSyncRetry"));
        EXPECT_TRUE(enabled(*window, "accountSwitchWebSignIn"));
        QmlHarness::screenshot(*window, std::string("account-sync-issue-") + (c.actions ? "signed-in" : "signed-out"));

        // The guest case ends here, because loading for a guest fails for want of a sign-in even
        // when the store answers.
        if (c.actions) {
            // Retrying against a store that answers again clears the box.
            serveCatalogue(2);
            HubFixture::click(HubFixture::item(*window, "accountSyncRetry"));
            HubFixture::settle(model);
            EXPECT_FALSE(model.softwareError().has_value());
            EXPECT_FALSE(HubFixture::shows(*window, "accountSyncIssue"));
            EXPECT_EQ(shownText(*window, "accountProductCount"), "2 items");
        }
    }
}

TEST_F(HubAccountPaneTest, TheSecretsAreMaskedAndNeverReachTheLog)
{
    // The library's 401 makes applying the token fail and the login's 401 makes the e-mail sign-in
    // fail. Both failures write to the action log, which is where a secret could slip out.
    m_server.reply("GET", "/api/library", ScriptedReply{.status = 401, .body = R"({"message":"bad key"})"});
    m_server.reply("POST", "/api/cli/login", ScriptedReply{.status = 401, .body = R"({"message":"wrong password"})"});
    QQuickWindow* window = openAccount();
    ASSERT_NE(window, nullptr);
    AppModel& model = m_app->model();
    expandAdvanced(*window, model);
    // The recorder starts before the typing, so lines logged by the edits are checked along with
    // those of the actions.
    LogRecorder log(model);
    type(*window, "accountEmail", "a@b.c");
    type(*window, "accountPassword", password);
    type(*window, "accountToken", token);

    for (const auto& [field, secret] : secretFields) {
        SCOPED_TRACE(field);
        QQuickItem* item = HubFixture::item(*window, field);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->property("echoMode").toInt(), 2) << "TextInput.Password";
        // The field's text must hold the whole secret while its displayed text must not contain
        // it; the first check shows that the second is not met by an empty field.
        EXPECT_EQ(item->property("text").toString(), secret);
        EXPECT_FALSE(item->property("displayText").toString().contains(secret));
    }
    QmlHarness::screenshot(*window, "account-secrets-masked-en");

    for (const char* button : {"accountSignIn", "accountApplyToken"}) {
        SCOPED_TRACE(button);
        ASSERT_TRUE(runGated(model, [&] { HubFixture::click(HubFixture::item(*window, button)); }));
        EXPECT_TRUE(model.lastActionLog().startsWith("✗ ")) << model.lastActionLog().toStdString();
    }
    // A failed sign-in keeps what was typed.
    EXPECT_EQ(model.passwordField(), password);
    EXPECT_EQ(model.tokenField(), token);
    // With no recorded lines the loop below would pass without checking anything.
    ASSERT_FALSE(log.lines.empty());
    for (const LogRecorder::Line& line : log.lines) {
        // Each line is searched for both secrets, since an action could also log the value of the
        // other field.
        for (const char* secret : {password, token}) {
            EXPECT_FALSE(line.text.contains(secret)) << line.text.toStdString();
        }
    }
}

TEST_F(HubAccountPaneTest, TheSecretFieldsAreHeardByTheirLabelNeverByTheSecret)
{
    QQuickWindow* window = openAccount();
    ASSERT_NE(window, nullptr);
    expandAdvanced(*window, m_app->model());
    // Accessibility on as the desktop's bridge turns it on for a screen reader.
    const HeardEvents listening;
    // Both fields are filled once accessibility is on and before either is inspected, so the tree
    // is read with the secrets in place.
    for (const auto& [field, secret] : secretFields) {
        type(*window, field, secret);
    }
    for (const auto& [field, secret] : secretFields) {
        SCOPED_TRACE(field);
        QQuickItem* item = HubFixture::item(*window, field);
        ASSERT_NE(item, nullptr);
        QAccessibleInterface* heard = heardInTree(*window, item);
        ASSERT_NE(heard, nullptr);
        EXPECT_EQ(heard->role(), QAccessible::EditableText);
        EXPECT_TRUE(heard->state().passwordEdit);
        const QString label = item->property("placeholderText").toString();
        // An empty label would let the name comparison below succeed for a field that is announced
        // without a name.
        ASSERT_FALSE(label.isEmpty());
        EXPECT_EQ(heard->text(QAccessible::Name), label);
        QAccessibleTextInterface* text = heard->textInterface();
        ASSERT_NE(text, nullptr);
        // A secret could be read out through the name, the value, the description or the text
        // interface, so all four are searched. The last is asked for its full range, from 0 to its
        // character count.
        for (const QString& told : {heard->text(QAccessible::Name), heard->text(QAccessible::Value),
                                    heard->text(QAccessible::Description), text->text(0, text->characterCount())}) {
            EXPECT_FALSE(told.contains(secret)) << told.toStdString();
        }
    }
}

TEST_F(HubAccountPaneTest, TheEndpointNoticesForOverrideMalformedAndDrift)
{
    const std::string loopback = m_server.baseURL();
    const std::string production(DorvaleCore::VarnEndpoint::production());
    // For override, malformed and drift an empty optional means that the notice must be hidden; a
    // value is the exact text it must show.
    struct Case {
        const char* name;
        std::string variable;
        std::optional<std::string> saved;
        std::string resolved;
        std::optional<std::string> override, malformed, drift;
    };
    // Both addresses are trimmed and then compared as plain text. Two leading spaces in the saved
    // address therefore make no difference, but one trailing slash does, and the last case expects
    // the override and the drift notice together. An unusable variable falls back to the
    // production address.
    const std::vector<Case> cases{
        {"an override with spaces", "  " + loopback + " ", std::nullopt, loopback,
         "VARN_BASE_URL overrides the store address: " + loopback, std::nullopt, std::nullopt},
        {"another scheme is malformed", " ftp://store.example ", std::nullopt, production, std::nullopt,
         "VARN_BASE_URL is not a usable address and is ignored: ftp://store.example", std::nullopt},
        {"a saved URL equal after trimming", loopback, "  " + loopback, loopback,
         "VARN_BASE_URL overrides the store address: " + loopback, std::nullopt, std::nullopt},
        {"a saved URL with a trailing slash drifts", loopback, loopback + "/", loopback,
         "VARN_BASE_URL overrides the store address: " + loopback, std::nullopt,
         "The saved store address differs: " + loopback + "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_home.setEnv("VARN_BASE_URL", c.variable);
        // Removes the address saved by an earlier case, which would otherwise cause a drift notice
        // in a case that saves none. A file that does not exist is no error here.
        std::filesystem::remove(credentialsFile());
        if (c.saved) {
            VarnCoreKit::CredentialStore(credentialsFile()).save("", *c.saved);
        }
        QQuickWindow* window = openAccount();
        ASSERT_NE(window, nullptr);
        AppModel& model = m_app->model();
        expandAdvanced(*window, model);

        EXPECT_EQ(shownText(*window, "accountResolvedURL").toStdString(), c.resolved);
        EXPECT_EQ(shownText(*window, "accountEndpointURL").toStdString(), c.resolved);
        const std::vector<std::pair<const char*, std::optional<std::string>>> notices{
            {"accountEndpointOverride", c.override},
            {"accountEndpointMalformed", c.malformed},
            {"accountEndpointDrift", c.drift},
        };
        for (const auto& [name, expected] : notices) {
            EXPECT_EQ(HubFixture::shows(*window, name), expected.has_value()) << name;
            if (expected) {
                EXPECT_EQ(shownText(*window, name).toStdString(), *expected) << name;
            }
        }
        // Drift is asked before override because the last case has both, and its picture should be
        // named after the notice that sets it apart.
        QmlHarness::screenshot(*window, std::string("account-endpoint-") + (c.malformed ? "malformed" : c.drift ? "drift" : "override"));
    }
}

TEST_F(HubAccountPaneTest, TheSavedBaseURLIsLookedUpOnARefreshOrAVisitNotOnARedraw)
{
    const std::string loopback = m_server.baseURL();
    QQuickWindow* window = openAccount();
    ASSERT_NE(window, nullptr);
    AppModel& model = m_app->model();
    expandAdvanced(*window, model);
    EXPECT_FALSE(HubFixture::shows(*window, "accountEndpointDrift"));

    // Each step saves an address with its own ending, so the notice tells which lookup its text
    // came from.
    struct Step {
        const char* name;
        std::string saved;
        std::function<void()> action;
        bool looksUp;
    };
    const std::vector<Step> steps{
        {"typing redraws the pane", loopback + "/a", [&] { type(*window, "accountEmail", "x"); }, false},
        {"a refresh", loopback + "/b", [&] { ASSERT_TRUE(refreshAndWait(model)); }, true},
        {"busy and idle again", loopback + "/c",
         [&] {
             // Taking and releasing the gate makes the model busy and idle again without asking
             // for a refresh.
             std::promise<void> gate = holdGate(model);
             QmlHarness::settle();
             gate.set_value();
             HubFixture::settle(model);
         },
         false},
        {"a visit of the pane", loopback + "/d",
         [&] {
             // Leaving for another section and coming back is what makes this a visit; the pane is
             // already showing when the step begins.
             HubFixture::click(HubFixture::item(*window, "sidebar-apps"));
             HubFixture::click(HubFixture::item(*window, "sidebar-account"));
             HubFixture::settle(model);
         },
         true},
    };
    // Holds the notice from the latest lookup and is carried over the steps that make none. The
    // ending /a is saved but not shown, /b appears after the refresh, /b stays although /c is
    // saved, and /d appears after the visit.
    std::string shown;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        VarnCoreKit::CredentialStore(credentialsFile()).save("", step.saved);
        // A new spy for each step, made before the action, counts only the lookups which that step
        // causes.
        QSignalSpy lookups(&model, &AppModel::savedBaseURLLoaded);
        step.action();
        HubFixture::settle(model);
        EXPECT_EQ(lookups.count() > 0, step.looksUp);
        if (step.looksUp) {
            shown = "The saved store address differs: " + step.saved;
        }
        ASSERT_EQ(HubFixture::shows(*window, "accountEndpointDrift"), !shown.empty());
        if (!shown.empty()) {
            EXPECT_EQ(shownText(*window, "accountEndpointDrift").toStdString(), shown);
        }
    }
}

TEST_F(HubAccountPaneTest, ThePickedCardSignsInAndSignOutBringsTheFormsBack)
{
    QQuickWindow* window = openAccount();
    ASSERT_NE(window, nullptr);
    AppModel& model = m_app->model();
    EXPECT_FALSE(HubFixture::shows(*window, "dorvaleCredentialPicker")) << "closed: no picker, no vault request";
    // Opening the group is what brings up the picker, so its cards can be waited for only after
    // this.
    expandAdvanced(*window, model);
    ASSERT_TRUE(QmlHarness::waitFor([&] { return pickerSource(*window) &&
                                                 pickerSource(*window)->property("block") == "cards"; }, 10000));
    QmlHarness::settle();
    EXPECT_EQ(shownText(*window, "credentialPickerTitle"), "Store API token card");
    EXPECT_FALSE(enabled(*window, "accountSignInVault")) << "no card chosen";

    QObject* cards = findObject(*window, "credential-picker");
    ASSERT_NE(cards, nullptr);
    // By name: none, "Spare card" (c2), "Store card" (c1).
    emitIndexSignal(cards, "activated", 2);
    QmlHarness::settle();
    // The card c1 is served first but stands at index 2 of the sorted list, so this shows that the
    // index is resolved in the order displayed and not in the order served.
    EXPECT_EQ(model.vaultCardField(), "c1");
    EXPECT_TRUE(enabled(*window, "accountSignInVault"));
    QmlHarness::screenshot(*window, "account-card-picked-en");
    ASSERT_TRUE(model.setLanguage("ko"));
    QmlHarness::settle();
    EXPECT_EQ(shownText(*window, "accountSignInVault"), "이 카드로 로그인");
    EXPECT_EQ(shownText(*window, "credentialPickerSecretStatus"), "비밀 준비됨");
    QmlHarness::screenshot(*window, "account-card-picked-ko");
    // The texts checked from here on are English again.
    ASSERT_TRUE(model.setLanguage("en"));

    // The click starts the sign-in and runGated waits for it, so the account can be read right
    // after.
    ASSERT_TRUE(runGated(model, [&] { HubFixture::click(HubFixture::item(*window, "accountSignInVault")); }));
    ASSERT_TRUE(model.account().has_value());
    EXPECT_EQ(model.account()->session, DorvaleCore::VarnAccountSessionState::signedIn);
    EXPECT_TRUE(HubFixture::shows(*window, "accountSignedInActions"));
    EXPECT_FALSE(HubFixture::shows(*window, "accountSignedOutForms"));
    EXPECT_EQ(shownText(*window, "accountPlan"), "vault-card");
    EXPECT_EQ(shownText(*window, "accountProductCount"), "2 items");
    EXPECT_EQ(model.vaultCardField(), "c1") << "a card sign-in keeps the choice";

    // Starting from a card sign-in, this checks that signing out also resets the status and the
    // product count, not just the visible blocks.
    ASSERT_TRUE(runGated(model, [&] { HubFixture::click(HubFixture::item(*window, "accountSignOut")); }));
    EXPECT_EQ(model.lastActionLog(), "✓ signed out");
    EXPECT_TRUE(HubFixture::shows(*window, "accountSignedOutForms"));
    EXPECT_EQ(shownText(*window, "accountStatus"), "signedOut");
    EXPECT_EQ(shownText(*window, "accountProductCount"), "0 items");
}

TEST_F(HubAccountPaneTest, EveryKeyOfThePaneHasKoreanAndEnglishTexts)
{
    // The list is kept by hand, so a key newly used by the pane has to be added here to be checked
    // in both languages; the other tests compare only a few of the Korean texts.
    TestSupport::expectKoreanAndEnglishTexts(DORVALE_LOCALIZATION_BUNDLE, {
        {"section.account", 0},
        {"account.subtitle", 0},
        {"common.summary", 0},
        {"DorvaleHubAccountPane.labeledcontent", 0},
        {"common.count", 1},
        {"section.fleet", 0},
        {"common.monorepo_count", 1},
        {"DorvaleHubAccountPane.labeledcontent-2", 0},
        {"DorvaleHubAccountPane.groupbox", 0},
        {"common.status", 0},
        {"common.host", 0},
        {"DorvaleHubAccountPane.labeledcontent-3", 0},
        {"common.signedIn", 0},
        {"common.none", 0},
        {"account.sync_issue", 0},
        {"account.sync_retry", 0},
        {"account.switch_web_sign_in", 0},
        {"action.sign_out", 0},
        {"account.open_web", 0},
        {"DorvaleHubAccountPane.groupbox-2", 0},
        {"account.sso_blurb", 0},
        {"account.sign_in_web", 0},
        {"account.open_site", 0},
        {"DorvaleHubAccountPane.groupbox-3", 0},
        {"common.email", 0},
        {"common.password", 0},
        {"action.sign_in", 0},
        {"account.vault_advanced", 0},
        {"account.sign_in_vault", 0},
        {"DorvaleHubAccountPane.textfield", 0},
        {"account.apply_token", 0},
        {"DorvaleHubAccountPane.labeledcontent-4", 0},
        {"account.endpoint_override", 2},
        {"account.endpoint_malformed", 2},
        {"account.endpoint_drift", 1},
        {"DorvaleCredentialPicker.title", 0},
    });
}
