// The account actions of the real model over the real facade, against the loopback store
// with the fake vault helper and an in-memory keychain.

#include "Dorvale/AppModel.h"
#include "Dorvale/VerificationPageOpener.h"

#include "ActionsFixture.h"
#include "QmlHarness.h"

#include "LocalizedKeys.h"

#include "PlatformKit/FileSystem.h"
#include "StateMirrorKit/StateMirror.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <algorithm>
#include <functional>
#include <future>
#include <string>
#include <vector>

using namespace Dorvale;
using namespace DorvaleTest;
using TestSupport::ScriptedReply;

namespace {

// Checks that account actions change the form, the log, the kept token and the signed-in state
// together. Each model test builds a model from the fixture's setup, fills fields, runs an action
// behind the busy gate and then reads back what was logged, stored and sent to the loopback
// server. The two constants here are typed into the form and later searched for in log lines, busy
// texts and the published state, so they must be strings that appear nowhere else. The last tests
// leave the model aside and check the page opener and the localized texts.
constexpr const char* password = "pw-secret-1";
constexpr const char* token = "tok-secret-2";

// The constructor scripts the accepting server that the sign-in tests start from; a test that
// needs a refusal scripts its own reply before it makes a model.
class AppModelAccountTest : public ActionsFixture {
protected:
    AppModelAccountTest()
    {
        // One product in the catalogue is what makes the expected lines below end in "products=1".
        serveCatalogue(1);
        // The login answers with a token that differs from the password, so a later "Bearer
        // mailed" header shows that the exchange took place and its result was used.
        m_server.reply("POST", "/api/cli/login", ScriptedReply{.body = R"({"account_token":"mailed"})"});
    }

    /// No secret in a log line, a busy text or the published state.
    void expectNoSecrets(const LogRecorder& log, const QStringList& busyTexts)
    {
        // Both secrets are searched for whichever form was used, so a caller need not say which
        // one it typed.
        for (const char* secret : {password, token}) {
            for (const LogRecorder::Line& line : log.lines) {
                EXPECT_FALSE(line.text.contains(secret)) << line.text.toStdString();
            }
            for (const QString& text : busyTexts) {
                EXPECT_FALSE(text.contains(secret)) << text.toStdString();
            }
            // A mirror file that cannot be read counts as empty text and passes the search. The
            // whole text is printed on a failure, to show where the secret got in.
            const std::string mirror = PlatformKit::readFile(StateMirrorKit::StateMirror::path("dorvale")).value_or("");
            EXPECT_EQ(mirror.find(secret), std::string::npos) << mirror;
        }
    }
};

}  // namespace

// Runs the three form sign-ins through one sequence of checks. What differs per form is which
// fields are filled, which one is emptied afterwards and which key reaches the catalogue.
TEST_F(AppModelAccountTest, FormSignInsWriteTheirLinesAndClearOnlyTheirSecret)
{
    // The two functions are kept apart so that the fields are filled before the recorders are
    // attached, and only the sign-in itself is observed.
    struct Case {
        const char* name;
        std::function<void(AppModel&)> fill;
        std::function<void(AppModel&)> signIn;
        QString busyText;
        QString line;
        QString email, password, token, card;  // the fields afterwards
        std::string key;                        // the catalogue request's key
    };
    const std::vector<Case> cases = {
        {"vault card", [](AppModel& m) { m.setVaultCardField("c1"); }, [](AppModel& m) { m.signIn(); }, "Signing in…",
         "✓ sign-in products=1", "", "", "", "c1", "Bearer vault-secret"},
        {"e-mail", [](AppModel& m) {
             m.setEmailField("a@b.c");
             m.setPasswordField(password);
         },
         [](AppModel& m) { m.signInWithPassword(); }, "Signing in…", "✓ email sign-in products=1", "a@b.c", "", "", "",
         "Bearer mailed"},
        {"token", [](AppModel& m) { m.setTokenField(token); }, [](AppModel& m) { m.signInWithToken(); },
         "Applying the token…", "✓ token sign-in products=1", "", "", "", "", std::string("Bearer ") + token},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one keychain, so a token kept by the case before must go, or this case
        // could be signed in by it.
        keepToken(std::nullopt);
        AppModel model(setup());
        // The expected busy texts and log lines are the English ones.
        ASSERT_TRUE(model.setLanguage("en"));
        c.fill(model);
        LogRecorder log(model);
        QStringList busyTexts;
        QObject::connect(&model, &AppModel::busyMessageChanged, [&] { busyTexts.push_back(model.busyMessage()); });
        // The server's list of requests grows over all cases. Its length now is the index of the
        // first catalogue request that this sign-in makes.
        const std::size_t before = m_server.requests("/api/library").size();

        // Stops the test if the gated run fails, since the checks below read results that would
        // not be there.
        ASSERT_TRUE(runGated(model, [&] { c.signIn(model); }));
        // The exact list proves one busy text and one clearing. The refresh inside the gate must
        // not put up a text of its own.
        EXPECT_EQ(busyTexts, (QStringList{c.busyText, QString()}));
        // Its own line, then, still inside the gate, the refresh's store line.
        ASSERT_EQ(log.lines.size(), 2u);
        EXPECT_EQ(log.lines[0].text, c.line);
        EXPECT_EQ(log.lines[1].text, "✓ store products=1");
        // The store line is still written while the model is busy, so the gate opens only after
        // the refresh has reported.
        EXPECT_TRUE(log.lines[1].busy);
        EXPECT_EQ(model.emailField(), c.email);
        EXPECT_EQ(model.passwordField(), c.password);
        EXPECT_EQ(model.tokenField(), c.token);
        EXPECT_EQ(model.vaultCardField(), c.card);
        ASSERT_TRUE(model.account().has_value());
        EXPECT_EQ(model.account()->session, DorvaleCore::VarnAccountSessionState::signedIn);
        EXPECT_EQ(model.softwareProducts().size(), 1u);
        const auto requests = m_server.requests("/api/library");
        // Guards the index on the next line: without a new request, requests[before] would be past
        // the end.
        ASSERT_GT(requests.size(), before);
        // The first request after the sign-in must already carry the new key, not merely a later
        // one.
        EXPECT_EQ(requests[before].headers.at("authorization"), c.key);
        expectNoSecrets(log, busyTexts);
    }
}

// A refused sign-in must leave the typed values in place, secrets included, so that the user can
// correct and retry.
TEST_F(AppModelAccountTest, AFailedSignInChangesNoField)
{
    // Both routes refuse: the token form is turned down by the catalogue, the e-mail form already
    // at the login.
    m_server.reply("GET", "/api/library", ScriptedReply{.status = 401, .body = R"({"message":"bad key"})"});
    m_server.reply("POST", "/api/cli/login", ScriptedReply{.status = 401, .body = R"({"message":"wrong password"})"});
    AppModel model(setup());
    LogRecorder log(model);
    model.setEmailField("a@b.c");
    model.setPasswordField(password);
    model.setTokenField(token);
    // Attached after the three writes above, so its count covers the sign-ins alone.
    QSignalSpy formWrites(&model, &AppModel::loginFormChanged);

    // Both members share one signature, which lets them stand in one list and be called through a
    // member pointer.
    for (const auto& signIn : {&AppModel::signInWithPassword, &AppModel::signInWithToken}) {
        // Emptied per run, so the second sign-in cannot pass on the failure line left by the
        // first.
        model.setLastActionLog({});
        ASSERT_TRUE(runGated(model, [&] { (model.*signIn)(); }));
        EXPECT_TRUE(model.lastActionLog().startsWith("✗ ")) << model.lastActionLog().toStdString();
    }
    // Stronger than comparing values: a field cleared and then restored would also be counted
    // here.
    EXPECT_EQ(formWrites.count(), 0);
    EXPECT_EQ(model.emailField(), "a@b.c");
    EXPECT_EQ(model.passwordField(), password);
    EXPECT_EQ(model.tokenField(), token);
    // A refused token must not reach the keychain either.
    EXPECT_FALSE(keptToken().has_value());
    EXPECT_TRUE(model.softwareProducts().empty());
    // Busy texts are not recorded in this test, so only the log lines and the mirror are searched.
    expectNoSecrets(log, {});
}

TEST_F(AppModelAccountTest, ATokenNoKeyringKeepsIsReportedInTheWindowsLanguage)
{
    // No Secret Service to keep the token: the line names what is missing and what to
    // do, in the language of the window, whichever form signed in.
    m_keychain.setAddsFail(true);
    // Adding and updating both fail, so a token cannot be stored by either way.
    m_keychain.setUpdatesFail(true);
    struct Case {
        const char* language;
        const char* opening;
        const char* remedy;
    };
    // Tests for the block of Hangul syllables. For example "로" is U+B85C, which lies between
    // U+AC00 and U+D7A3, while Latin letters and the "✗" mark lie outside.
    const auto hasHangul = [](const QString& text) {
        return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3; });
    };
    // Two languages times two forms gives four runs, each with a model of its own.
    for (const Case& c : {Case{"en", "✗ Signed in, but the account token could not be kept in a keyring.",
                               "then sign in again."},
                          Case{"ko", "✗ 로그인은 승인됐지만 계정 토큰을 키링에 저장하지 못했습니다.", "다시 로그인하세요."}}) {
        for (const auto& signIn : {&AppModel::signInWithPassword, &AppModel::signInWithToken}) {
            SCOPED_TRACE(std::string(c.language) + (signIn == &AppModel::signInWithToken ? " token" : " e-mail"));
            AppModel model(setup());
            ASSERT_TRUE(model.setLanguage(QString::fromLatin1(c.language)));
            // All three fields are filled for both forms, so the loop body needs no branch for the
            // form under test.
            model.setEmailField("a@b.c");
            model.setPasswordField(password);
            model.setTokenField(token);
            ASSERT_TRUE(runGated(model, [&] { (model.*signIn)(); }));
            const QString line = model.lastActionLog();
            EXPECT_TRUE(line.startsWith(QString::fromUtf8(c.opening))) << line.toStdString();
            EXPECT_TRUE(line.contains("Secret Service")) << line.toStdString();
            EXPECT_TRUE(line.contains(QString::fromUtf8(c.remedy))) << line.toStdString();
            // Only the English line is searched for the other language. The Korean one contains
            // the Latin words "Secret Service" anyway, so the reverse check would fail.
            if (std::string(c.language) == "en") {
                EXPECT_FALSE(hasHangul(line)) << line.toStdString();
            }
            // The sign-in was accepted by the server, yet nothing may be left in the keychain.
            EXPECT_FALSE(keptToken().has_value());
        }
    }
}

// Writing an equal value notifies as well. Two writes of one e-mail and two of one flag therefore
// give four signals, where a setter that skipped equal values would give two.
TEST_F(AppModelAccountTest, FormFieldsNotifyOnEveryWrite)
{
    AppModel model(setup());
    QSignalSpy writes(&model, &AppModel::loginFormChanged);
    model.setEmailField("a@b.c");
    model.setEmailField("a@b.c");
    // Goes through the Qt property system by name, the way QML would, so the property's writer is
    // covered along with its signal.
    model.setProperty("showVaultAdvanced", true);
    model.setProperty("showVaultAdvanced", true);
    EXPECT_EQ(writes.count(), 4);
    EXPECT_TRUE(model.property("showVaultAdvanced").toBool());
    EXPECT_EQ(model.property("emailField").toString(), "a@b.c");
}

// Follows a browser sign-in from the device request to the signed-in state, then signs out with
// the same model, so the sign-out has a real token to forget.
TEST_F(AppModelAccountTest, DeviceSignInHandsThePageToTheOpenerAndSignsIn)
{
    const std::string page = m_server.baseURL() + "/device?user_code=ABCD-EFGH";
    // The plain address and the complete one differ by the user code, so the check on the opened
    // page tells which was used. The interval of 1 keeps the wait between polls short.
    m_server.reply("POST", "/api/cli/device/authorize",
                   ScriptedReply{.body = R"({"device_code":"dc","user_code":"ABCD-EFGH","verification_uri":")" +
                                         m_server.baseURL() + R"(/device","verification_uri_complete":")" + page +
                                         R"(","expires_in":600,"interval":1})"});
    // The first poll already succeeds, so no pending answer is scripted.
    m_server.reply("POST", "/api/cli/device/token", ScriptedReply{.body = R"({"account_token":"device-tok"})"});
    AppModel model(setup());
    ASSERT_TRUE(model.setLanguage("en"));
    LogRecorder log(model);

    ASSERT_TRUE(runGated(model, [&] { model.signInWithSSO(); }));
    EXPECT_EQ(m_workspace.opened, std::vector<std::string>{page});
    EXPECT_EQ(keptToken(), "device-tok");
    // At least two lines are needed: the sign-in's own, and the refresh's store line that ends the
    // log.
    ASSERT_GE(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0].text, "✓ browser sign-in products=1");
    EXPECT_EQ(model.lastActionLog(), "✓ store products=1");
    ASSERT_TRUE(model.account().has_value());
    EXPECT_EQ(model.account()->session, DorvaleCore::VarnAccountSessionState::signedIn);
    EXPECT_EQ(model.softwareProducts().size(), 1u);
    EXPECT_EQ(m_server.requests("/api/cli/device/authorize").front().body, R"({"client_name":"Dorvale"})");
    EXPECT_EQ(model.loginForm().ssoUserCode, "") << "the user code is not written";

    // Signing out forgets the token, and a signed-out refresh keeps the sign-out line.
    ASSERT_TRUE(runGated(model, [&] { model.signOut(); }));
    // The order matters here: after a sign-in the last line is the store's, after a sign-out it
    // must remain the sign-out's own.
    EXPECT_EQ(model.lastActionLog(), "✓ signed out");
    EXPECT_FALSE(keptToken().has_value());
    EXPECT_TRUE(model.softwareProducts().empty());
    // The account itself stays present; what changes is its session.
    EXPECT_EQ(model.account()->session, DorvaleCore::VarnAccountSessionState::signedOut);
}

// Tells two actions apart under a held gate: opening the page needs no gate, while a device
// sign-in takes it and is dropped when it is taken.
TEST_F(AppModelAccountTest, WhileBusyTheSignInPageStillOpensButADeviceSignInDoesNot)
{
    AppModel model(setup());
    // The gate stays held until the promise is fulfilled, which gives the test a busy model for as
    // long as it needs one.
    std::promise<void> release = holdGate(model);
    ASSERT_TRUE(model.isBusy());

    model.signInWithSSO();
    model.openSignInWeb();
    // The page is opened outside this call, so the test polls for it, using the accessor made for
    // reading while work may still be running.
    EXPECT_TRUE(QmlHarness::waitFor([&] { return !m_workspace.openedSoFar().empty(); }));
    // Exactly one page, the store's base address: a device sign-in that got through would have
    // added its own.
    EXPECT_EQ(m_workspace.openedSoFar(), std::vector<std::string>{m_server.baseURL()});
    EXPECT_EQ(model.busyMessage(), "holding");
    EXPECT_TRUE(model.isBusy());

    // Only after the release can a queued device sign-in show itself, so the checks for its
    // absence come after this and after the model has settled.
    release.set_value();
    ASSERT_TRUE(QmlHarness::waitFor([&] { return !model.isBusy(); }));
    settle(model);
    EXPECT_TRUE(m_server.requests("/api/cli/device/authorize").empty());
    EXPECT_EQ(model.lastActionLog(), "");
}

// The opener's answer and the workspace's record are compared for every address, so a refused page
// is shown not to have been opened at all.
TEST(VerificationPageOpenerTest, OpensOnlyHttpsAndLoopbackHttp)
{
    struct Case {
        const char* url;
        bool opened;
    };
    const Case cases[] = {
        {"https://store.example/device?code=1", true},
        {"http://127.0.0.1:8080/device", true},
        {"http://localhost/device", true},
        {"http://store.example/device", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://store.example/device", false},
        {"not a url", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // A new recorder per address keeps the list of opened pages from carrying over.
        RecordingWorkspace workspace;
        VerificationPageOpener opener(workspace);
        EXPECT_EQ(opener.open(c.url), c.opened);
        EXPECT_EQ(workspace.opened, c.opened ? std::vector<std::string>{c.url} : std::vector<std::string>{});
    }

    // A browser that cannot be reached is no success.
    class FailingWorkspace final : public PlatformKit::Workspace {
    public:
        // Throws for any target, to stand for a desktop that cannot start a browser.
        void open(const std::string& target, std::optional<double>) override
        {
            throw PlatformKit::WorkspaceError(PlatformKit::WorkspaceError::Kind::failed, target, "no browser");
        }
    } failing;
    // The address is one the table above accepts, so the false result comes from the exception,
    // which the opener must catch and turn into an answer.
    EXPECT_FALSE(VerificationPageOpener(failing).open("https://store.example/device"));
}

// Only the listed keys are checked. A text added to the account actions is covered once its key is
// added here.
TEST(AppModelAccountTextsTest, EveryKeyHasKoreanAndEnglishTexts)
{
    TestSupport::expectKoreanAndEnglishTexts(DORVALE_LOCALIZATION_BUNDLE, {
        {"busy.signing_in", 0},
        {"busy.applying_token", 0},
        {"busy.signing_out", 0},
        {"busy.sso_waiting", 0},
        {"account.endpoint_unresolved", 0},
        {"AppModel+Account.string", 1},
        {"AppModel+Account.string-2", 1},
    });
}
