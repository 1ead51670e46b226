// The store-software actions of the real model over the real facade: the loopback store,
// a vault card served by the fake vault helper, fixture applications with update feeds
// on the loopback server in a temporary applications root.

#include "Dorvale/AppModel.h"

#include "QmlHarness.h"
#include "SoftwareStoreFixture.h"

#include "DorvaleCore/FennexHostOutdated.h"
#include "DorvaleCore/URLSessionFetcher.h"

#include "HostAppFixture.h"
#include "LocalizedKeys.h"
#include "SigningKey.h"
#include "TempHome.h"
#include "ZipFixture.h"

#include "VarnCoreKit/AppPaths.h"

#include "PlatformKit/FileSystem.h"

#include <gtest/gtest.h>

#include <QScopeGuard>
#include <QSignalSpy>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace Dorvale;
using namespace DorvaleTest;

namespace {

// Drives the software actions of a real AppModel (install, update, open, uninstall, update all, a
// single feed update, support inquiry) and checks the line each leaves, the row's status, the
// products marked as in progress, the requests the store saw and the files on disk. Tests script
// the loopback server and the temporary home first, start an action, then settle the model before
// reading results, since the work ends after the call returns. The model runs one such action at a
// time behind a busy gate, and several tests hold that gate shut with slow replies or a promise.
// The helpers are public because the update-all cases call them from lambdas outside the class.
class AppModelSoftwareTest : public SoftwareStoreFixture {
public:
    /// The product's row as the model lists it.
    static std::optional<DorvaleCore::SoftwareProductRow> row(const AppModel& model, std::int64_t id)
    {
        // Returns a copy, or nullopt when the model does not list the product. Tests that
        // dereference the result directly rely on a refresh having listed it.
        for (const auto& product : model.softwareProducts()) {
            if (product.productId == id) {
                return product;
            }
        }
        return std::nullopt;
    }
    // The product in the form QML passes it to the actions.
    static QVariantMap product(std::int64_t id, const char* name)
    {
        return {{"productId", static_cast<qlonglong>(id)}, {"name", QString::fromUtf8(name)}};
    }
    /// Products installed from their bundles, then offered anew: "updateAvailable".
    void makeOutdated(AppModel& model, const std::vector<std::int64_t>& ids)
    {
        std::vector<std::string> items;
        for (const std::int64_t id : ids) {
            items.push_back(item(id, productName(id), serveBundle(id, "v1")));
        }
        serveCatalogue(items);
        for (const std::int64_t id : ids) {
            // Installs through the service instead of the model's action, and before the catalogue
            // is replaced below, so that the first bundle is the one on disk.
            model.service().software().install(id);
        }
        items.clear();
        for (const std::int64_t id : ids) {
            items.push_back(item(id, productName(id), serveBundle(id, "v2")));
        }
        // The model still shows its earlier list at this point; a caller has to refresh before the
        // products appear as "updateAvailable".
        serveCatalogue(items);
    }

    /// An application of the maker in the applications root whose feed on the loopback
    /// server offers build 2.0; its zip answers 404 when `zipMissing`.
    void feedApp(const std::string& name, bool zipMissing = false,
                 const TestSupport::SigningKey* signer = nullptr)
    {
        // The installed application and the one in the zip carry the same bundle id; only their
        // version and executable differ.
        const std::string bundleID = "net.kelvane." + name;
        const std::string feed = m_server.baseURL() + "/feeds/" + name + "/appcast.xml";
        // The public key is written into the installed application only when a signer is given;
        // the feed below then carries the matching signature.
        const std::string app =
            DorvaleCoreTest::writeHostApp(m_home.file("Applications"), name + ".app",
                                          DorvaleCoreTest::hostAppInfo(bundleID, "1.0", feed,
                                                                       signer ? std::optional(signer->publicKeyBase64())
                                                                              : std::nullopt));
        // The contents "old" and "new" are what appExecutable reads to tell whether the
        // application was replaced. Calling feedApp again for the same name puts "old" back.
        TestSupport::writeTestFile(app + "/Contents/MacOS/" + name, "old", 0755);
        const std::string zip = m_home.file("feedzips/" + name + ".zip");
        std::filesystem::create_directories(m_home.file("feedzips"));
        TestSupport::makeZip(zip, {{name + ".app/Contents/Info.plist",
                                    R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
                                    "<key>CFBundleIdentifier</key><string>" + bundleID + "</string>"
                                    "<key>CFBundleVersion</key><string>2.0</string>"
                                    "<key>CFBundleShortVersionString</key><string>2.0</string></dict></plist>"},
                                   {name + ".app/Contents/MacOS/" + name, "new", std::nullopt, 0755}});
        // The bytes are read back once and used both for the signature and for the reply, so the
        // signature covers exactly what is downloaded.
        const std::string bytes = *PlatformKit::readFile(zip);
        const std::string zipURL = m_server.baseURL() + "/feeds/" + name + "/" + name + "-2.0.zip";
        m_server.reply("GET", "/feeds/" + name + "/appcast.xml",
                       {.body = DorvaleCoreTest::appcastOf("2.0", "2.0", zipURL,
                                                           signer ? std::optional(signer->sign(bytes)) : std::nullopt),
                        .contentType = "application/rss+xml"});
        // With zipMissing the feed still offers 2.0, so the update is found and fails only at the
        // download.
        m_server.reply("GET", "/feeds/" + name + "/" + name + "-2.0.zip",
                       zipMissing ? TestSupport::ScriptedReply{.status = 404, .body = ""}
                                  : TestSupport::ScriptedReply{.body = bytes, .contentType = "application/zip"});
    }
    [[nodiscard]] std::string appExecutable(const std::string& name) const
    {
        // A missing file gives an empty string, which matches neither "old" nor "new".
        return PlatformKit::readFile(m_home.file("Applications/" + name + ".app/Contents/MacOS/" + name)).value_or("");
    }
    // Signs in and installs Ledger (42) from its first bundle; false when a step failed.
    [[nodiscard]] bool installLedger(AppModel& model)
    {
        signIn(model);
        serveCatalogue({item(42, "Ledger", serveBundle(42, "v1"))});
        if (!refreshAndWait(model)) {
            return false;
        }
        model.installSoftware(product(42, "Ledger"));
        // True means that the model settled, not that the install succeeded, since a failed action
        // settles as well. Callers therefore check the action line too.
        return settle(model);
    }
    [[nodiscard]] std::vector<std::string> feedbackFiles() const
    {
        std::vector<std::string> files;
        const std::string folder = m_home.file(".kavrel/feedback");
        // Iterating over a folder that does not exist would throw, so before the first inquiry the
        // result is simply empty.
        if (std::filesystem::exists(folder)) {
            for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                files.push_back(entry.path().filename().string());
            }
        }
        return files;
    }
};

}  // namespace

TEST_F(AppModelSoftwareTest, EveryActionKeyHasKoreanAndEnglishTexts)
{
    // The number beside a key is how many arguments its text takes: string-5 is formatted with
    // two, the short id and the product's slug, and busy.update_all with none.
    TestSupport::expectKoreanAndEnglishTexts(DORVALE_LOCALIZATION_BUNDLE, {
                                                                             {"AppModel+Software.string", 1},
                                                                             {"AppModel+Software.string-2", 1},
                                                                             {"AppModel+Software.string-3", 1},
                                                                             {"AppModel+Software.string-4", 1},
                                                                             {"AppModel+Software.string-5", 2},
                                                                             {"AppModel+Software.string-6", 1},
                                                                             {"AppModel+Software.string-7", 1},
                                                                             {"busy.update_all", 0},
                                                                         });
}

TEST_F(AppModelSoftwareTest, InstallUpdateUninstallAndOpenLeaveTheirLines)
{
    AppModel model(setup());
    signIn(model);
    serveCatalogue({item(42, "Ledger", serveBundle(42, "v1"))});
    ASSERT_TRUE(refreshAndWait(model));
    ASSERT_EQ(row(model, 42)->status, "notInstalled");

    model.installSoftware(product(42, "Ledger"));
    // Read without running the event loop, so the mark must have been set by the call itself.
    EXPECT_EQ(model.installingProductIDs(), (std::set<std::int64_t>{42})) << "marked before the call returns";
    EXPECT_EQ(model.property("installingProductIDs").toList(), (QVariantList{42}));
    ASSERT_TRUE(settle(model));
    EXPECT_EQ(model.lastActionLog(), "✓ install product 42") << "after the reload's own line";
    EXPECT_TRUE(model.installingProductIDs().empty());
    EXPECT_EQ(row(model, 42)->status, "installed") << "the reload inside the action was applied";

    struct Step {
        const char* name;
        std::function<void()> act;
        QString line;
        std::string status;
        // Whether the action fetches the library again when it is done. Opening changes nothing
        // installed, so it must not.
        bool reloads;
    };
    // The steps build on each other: the update needs the copy installed above, and the uninstall
    // comes last because opening needs the product in place.
    const Step steps[] = {
        {"update", [&] {
             serveCatalogue({item(42, "Ledger", serveBundle(42, "v2"))});
             model.refreshSoftwareLibrary();
             // The action is started only once the new offer is listed. A failed ASSERT here
             // leaves the lambda, not the test.
             ASSERT_TRUE(QmlHarness::waitFor([&] { return row(model, 42)->status == "updateAvailable"; }));
             model.updateSoftware(product(42, "Ledger"));
             EXPECT_EQ(model.updatingProductIDs(), (std::set<std::int64_t>{42}));
         },
         "✓ update product 42", "installed", true},
        {"open", [&] { model.openSoftware(product(42, "Ledger")); }, "✓ open product 42", "installed", false},
        {"uninstall", [&] { model.uninstallSoftware(product(42, "Ledger")); }, "✓ uninstall product 42", "notInstalled",
         true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        // Taken after act(), because the update step refreshes the library itself first. What is
        // added from here on is the action's own reload.
        const std::size_t before = m_server.requests("/api/library").size();
        ASSERT_TRUE(settle(model));
        EXPECT_EQ(model.lastActionLog(), step.line);
        EXPECT_EQ(row(model, 42)->status, step.status);
        EXPECT_EQ(m_server.requests("/api/library").size() > before, step.reloads);
        EXPECT_TRUE(model.updatingProductIDs().empty());
    }
    ASSERT_EQ(m_workspace.opened.size(), 1u);
    EXPECT_NE(m_workspace.opened.front().find("Applications/Varn"), std::string::npos) << m_workspace.opened.front();
}

// The window's Open refuses an install folder the tool refuses, with the tool's line, and
// starts nothing: here the folder was swapped for a link to another user's copy.
TEST_F(AppModelSoftwareTest, OpenRefusesAnInstallFolderAnotherUserOwnsWithTheToolsLine)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a folder to another user";
    }
    AppModel model(setup());
    ASSERT_TRUE(installLedger(model));
    ASSERT_EQ(model.lastActionLog(), "✓ install product 42");

    const std::filesystem::path folder = VarnCoreKit::AppPaths::defaultInstallDir();
    const std::string theirs = m_home.file("theirs");
    // The install path stays the same but now leads through a link to a folder with a foreign
    // owner. The refusal expected below names the path of the link, not its target.
    std::filesystem::rename(folder, theirs);
    std::filesystem::create_directory_symlink(theirs, folder);
    ASSERT_EQ(::chown(theirs.c_str(), 4242, 4242), 0);
    model.openSoftware(product(42, "Ledger"));
    ASSERT_TRUE(settle(model));
    EXPECT_EQ(model.lastActionLog().toStdString(), "✗ Refusing " + folder.string() + ": another user owns it");
    EXPECT_TRUE(m_workspace.opened.empty());
}

// An install folder of ours that others can write to: as the tool, the window counts
// nothing in it as installed and says why at each list load, in the window's language,
// told once while it stands; every action refuses it with the tool's line, in the
// window's language too; its mode is left for the user to change.
TEST_F(AppModelSoftwareTest, EveryActionAndListLoadRefusesAnInstallFolderOthersCanWriteToInTheWindowsLanguage)
{
    AppModel model(setup());
    ASSERT_TRUE(installLedger(model));
    ASSERT_EQ(model.lastActionLog(), "✓ install product 42");
    const std::string folder = VarnCoreKit::AppPaths::defaultInstallDir();
    // Done after the install, which would otherwise be refused as well.
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);

    struct Case {
        const char* language;
        std::string listed;   ///< the line of a list load
        std::string refused;  ///< the line of an action
    };
    // Both lines name the folder and the chmod that mends it. Only the line of a list load adds
    // that nothing inside counts as installed.
    const Case cases[] = {
        {"en",
         "✗ Refusing " + folder + ": others can write to it (chmod o-w " + folder
             + "); nothing in it counts as installed",
         "✗ Refusing " + folder + ": others can write to it (chmod o-w " + folder + ")"},
        {"ko",
         "✗ " + folder + " 폴더를 거부합니다: 다른 사용자도 쓸 수 있습니다 (chmod o-w " + folder
             + "); 그 안의 것은 설치된 것으로 치지 않습니다",
         "✗ " + folder + " 폴더를 거부합니다: 다른 사용자도 쓸 수 있습니다 (chmod o-w " + folder + ")"},
    };
    const std::function<void()> actions[] = {
        [&] { model.installSoftware(product(42, "Ledger")); },
        [&] { model.updateSoftware(product(42, "Ledger")); },
        [&] { model.openSoftware(product(42, "Ledger")); },
        [&] { model.uninstallSoftware(product(42, "Ledger")); },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.language);
        ASSERT_TRUE(model.setLanguage(test.language));
        // The language is set before the load, so the line is worded in the new one. In the second
        // round it also has to replace the refusal left by the last action of the first.
        model.refreshSoftwareLibrary();
        ASSERT_TRUE(settle(model));
        EXPECT_EQ(model.lastActionLog().toStdString(), test.listed);
        ASSERT_TRUE(row(model, 42));
        EXPECT_EQ(row(model, 42)->status, "notInstalled");
        {
            // Loaded again while the line stands: it is not told again.
            QSignalSpy changed(&model, &AppModel::statusLineChanged);
            QSignalSpy repeated(&model, &AppModel::statusLineRepeated);
            model.refreshSoftwareLibrary();
            ASSERT_TRUE(settle(model));
            ASSERT_TRUE(refreshAndWait(model));
            ASSERT_TRUE(settle(model));
            EXPECT_EQ(model.lastActionLog().toStdString(), test.listed);
            EXPECT_EQ(changed.count() + repeated.count(), 0) << "told again";
        }
        for (const auto& act : actions) {
            act();
            ASSERT_TRUE(settle(model));
            EXPECT_EQ(model.lastActionLog().toStdString(), test.refused);
        }
    }
    EXPECT_TRUE(m_workspace.opened.empty());
    // The uninstall was among the refused actions, so the product's tree must still be there.
    EXPECT_TRUE(std::filesystem::exists(folder + "/42-ledger"));
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // The mask removes the file type and keeps the permission bits, including the set-id and
    // sticky ones.
    EXPECT_EQ(info.st_mode & 07777, 0777u);
}

// The window deletes the tree an update replaced on a worker, after the result: it is
// gone once the workers are done, not left hidden beside the product.
TEST_F(AppModelSoftwareTest, AnUpdateLeavesNoOldTreeBehind)
{
    AppModel model(setup());
    ASSERT_TRUE(installLedger(model));
    serveCatalogue({item(42, "Ledger", serveBundle(42, "v2"))});
    model.updateSoftware(product(42, "Ledger"));
    ASSERT_TRUE(settle(model));
    ASSERT_EQ(model.lastActionLog(), "✓ update product 42");

    const std::filesystem::path folder = VarnCoreKit::AppPaths::defaultInstallDir();
    // directory_iterator skips only "." and "..", so a hidden leftover would be listed too.
    const auto names = [&] {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            found.push_back(entry.path().filename().string());
        }
        return found;
    };
    // Polled, because the deletion may still be running when the result line is already there.
    EXPECT_TRUE(QmlHarness::waitFor([&] { return names() == std::vector<std::string>{"42-ledger"}; }))
        << names().size() << " entries";
}

TEST_F(AppModelSoftwareTest, BusyTextNamesTheProduct)
{
    AppModel model(setup());
    signIn(model);
    serveCatalogue({item(42, "Ledger", serveBundle(42, "v1"))});
    // Replaces the reply that serveBundle registered. The delay leaves time to see the busy text,
    // and the 404 keeps the product uninstalled, so the second language starts from the same
    // state.
    m_server.reply("GET", "/api/products/42/bundle",
                   TestSupport::ScriptedReply{.status = 404, .delay = std::chrono::milliseconds(300)});
    for (const char* language : {"en", "ko"}) {
        SCOPED_TRACE(language);
        model.setLanguage(language);
        model.installSoftware(product(42, "Ledger"));
        ASSERT_TRUE(QmlHarness::waitFor([&] { return model.isBusy(); }));
        // Compared with the text in the model's current language. The check below adds that the
        // name really appears, which equality alone would not show if the text had no place for
        // it.
        EXPECT_EQ(model.busyMessage(), model.loc().format("AppModel+Software.string", {"Ledger"}));
        EXPECT_TRUE(model.busyMessage().contains("Ledger"));
        ASSERT_TRUE(settle(model));
    }
}

TEST_F(AppModelSoftwareTest, FailedAndRefusedInstallsDropTheirMarks)
{
    AppModel model(setup());
    signIn(model);
    serveCatalogue({item(42, "Ledger", serveBundle(42, "v1")), item(43, "Atlas", serveBundle(43, "v1"))});
    // The first install is slow, so the second arrives while the gate is shut; then it fails.
    m_server.reply("GET", "/api/products/42/bundle",
                   TestSupport::ScriptedReply{.status = 404, .body = "", .delay = std::chrono::milliseconds(800)});

    QSignalSpy lines(&model, &AppModel::lastActionLogChanged);
    model.installSoftware(product(42, "Ledger"));
    model.installSoftware(product(43, "Atlas"));
    EXPECT_EQ(model.installingProductIDs(), (std::set<std::int64_t>{42, 43})) << "both marked before the calls return";

    // Only the refused product loses its mark at first. The mark of 42 stays until its slow
    // install has failed, which shows that marks are dropped per product.
    ASSERT_TRUE(QmlHarness::waitFor([&] { return model.installingProductIDs() == std::set<std::int64_t>{42}; }));
    EXPECT_TRUE(model.isBusy());
    EXPECT_EQ(lines.count(), 0) << "a refused task leaves no line";

    ASSERT_TRUE(settle(model));
    EXPECT_TRUE(model.installingProductIDs().empty());
    EXPECT_TRUE(model.lastActionLog().startsWith("✗ ")) << model.lastActionLog().toStdString();
    EXPECT_TRUE(m_server.requests("/api/products/43/bundle").empty()) << "the refused install never ran";
}

// An action asked for while another holds the busy gate is turned away, but not
// without a word: the strip says that it was not done and what runs, in the window's
// language, told once for each, and no line of its own appears. Refresh as the window's
// button asks it is turned away alike. Nothing of the turned-away actions runs.
TEST_F(AppModelSoftwareTest, AnActionTurnedAwayWhileBusyIsAnsweredOnTheStrip)
{
    AppModel model(setup());
    signIn(model);
    serveCatalogue({item(43, "Atlas", serveBundle(43, "v1"))});
    // The running work holds until the test has looked, however slow the machine.
    std::promise<void> release;
    // The shared future is copied into the work below, so the worker does not depend on this
    // local.
    const std::shared_future<void> released = release.get_future().share();
    // Lets the worker go when an ASSERT ends the test early. Being declared after the model, it
    // runs before the model is destroyed. The state is checked first because setting a promise
    // twice throws.
    const auto letGo = qScopeGuard([&] {
        if (released.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            release.set_value();
        }
    });
    // The work runs off this thread and returns a function to be run afterwards, which does
    // nothing here. The text given is the one the answers below must quote.
    model.runBusy(QStringLiteral("Installing Ledger"), [released] {
        released.wait();
        return std::function<void()>([] {});
    });
    ASSERT_TRUE(QmlHarness::waitFor([&] { return model.isBusy(); }));
    QSignalSpy repeated(&model, &AppModel::statusLineRepeated);
    QSignalSpy lines(&model, &AppModel::lastActionLogChanged);
    const QVariantMap atlas = product(43, "Atlas");
    const std::pair<const char*, std::function<void()>> actions[] = {
        {"install", [&] { model.installSoftware(atlas); }},
        {"update", [&] { model.updateSoftware(atlas); }},
        {"open", [&] { model.openSoftware(atlas); }},
        {"uninstall", [&] { model.uninstallSoftware(atlas); }},
        {"update all", [&] { model.updateAllSoftware(); }},
        {"refresh", [&] { model.pressRefresh(); }},
    };
    // Only the sentence around it is translated; the name of the running work is quoted as it was
    // passed.
    const std::pair<const char*, QString> answers[] = {
        {"en", QStringLiteral("Not done while this runs: Installing Ledger")},
        {"ko", QStringLiteral("실행하지 않았습니다. 진행 중인 작업: Installing Ledger")},
    };
    // Counts on across both languages, as the spy is never cleared: six actions in two languages
    // make 12 answers.
    int answered = 0;
    for (const auto& [language, answer] : answers) {
        ASSERT_TRUE(model.setLanguage(language));
        for (const auto& [name, ask] : actions) {
            SCOPED_TRACE(std::string(language) + " " + name);
            ask();
            ++answered;
            // The wait accepts more than expected so that the exact comparison after it can report
            // a double answer.
            EXPECT_TRUE(QmlHarness::waitFor([&] { return repeated.count() >= answered; }));
            EXPECT_EQ(repeated.count(), answered);
            EXPECT_EQ(model.statusLine(), answer);
        }
    }
    EXPECT_TRUE(model.installingProductIDs().empty());
    EXPECT_TRUE(model.updatingProductIDs().empty());
    // Must come before settling, as the model stays busy until the work returns.
    release.set_value();
    ASSERT_TRUE(settle(model));
    // Checked after the gate has opened, so an action that had been queued instead of turned away
    // would show here.
    EXPECT_EQ(lines.count(), 0) << model.lastActionLog().toStdString();
    EXPECT_TRUE(m_server.requests("/api/products/43/bundle").empty()) << "a turned-away install ran";
}

// One arrangement of feeds and store products, with the summary line and the number of store
// updates that must remain. arrange runs after the sign-in and before the refresh that lets the
// model see what it set up.
struct UpdateAllCase {
    const char* name;
    std::function<void(AppModelSoftwareTest&, AppModel&)> arrange;
    QString expected;  ///< the whole line, or its start when it ends in "#7 "
    int updatesLeft;
};

class AppModelUpdateAllTest : public AppModelSoftwareTest, public ::testing::WithParamInterface<UpdateAllCase> {};

TEST_P(AppModelUpdateAllTest, Summary)
{
    const UpdateAllCase& c = GetParam();
    AppModel model(setup());
    signIn(model);
    c.arrange(*this, model);
    // Needed after arrange, as makeOutdated changes the catalogue without telling the model.
    ASSERT_TRUE(refreshAndWait(model));

    model.updateAllSoftware();
    ASSERT_TRUE(settle(model));
    const QString line = model.lastActionLog();
    // The wording of the error after the id is not fixed by the test, so only the start is
    // compared and something must follow. Product 8 succeeded and must not be named.
    if (c.expected.endsWith("#7 ")) {
        EXPECT_TRUE(line.startsWith(c.expected)) << line.toStdString();
        EXPECT_GT(line.size(), c.expected.size()) << "the error's description follows the id";
        EXPECT_FALSE(line.contains("#8"));
    } else {
        EXPECT_EQ(line, c.expected);
    }
    EXPECT_EQ(model.storeUpdateCount(), c.updatesLeft) << "the reload ran last";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppModelUpdateAllTest,
    ::testing::Values(
        UpdateAllCase{"NothingToDo",
                      [](AppModelSoftwareTest& test, AppModel&) {
                          // The product is offered but not installed, so it does not count as an
                          // update and both totals are 0.
                          test.serveCatalogue({AppModelSoftwareTest::item(42, "Ledger", test.serveBundle(42, "v1"))});
                      },
                      "✓ update-all fennex=0/0 store=0/0", 0},
        UpdateAllCase{"AFailedFeedUpdate",
                      [](AppModelSoftwareTest& test, AppModel& model) {
                          test.feedApp("Alpha");
                          // Alpha and Gamma are replaced while Beta's download fails, giving 2/3.
                          // The store part still runs to 2/2, so one failed feed does not stop the
                          // rest.
                          test.feedApp("Beta", true);
                          test.feedApp("Gamma");
                          test.makeOutdated(model, {7, 8});
                      },
                      "✗ update-all fennex=2/3 store=2/2", 0},
        UpdateAllCase{"AFailedStoreInstallOfProduct7",
                      [](AppModelSoftwareTest& test, AppModel& model) {
                          test.makeOutdated(model, {7, 8});
                          // Set after makeOutdated, which installs the first bundle from this same
                          // path. Product 8 then updates and 7 does not: 1/2, with one update
                          // left.
                          test.m_server.reply("GET", "/api/products/7/bundle",
                                              TestSupport::ScriptedReply{.status = 404, .body = "{}"});
                      },
                      "✗ update-all fennex=0/0 store=1/2 — #7 ", 1}),
    [](const ::testing::TestParamInfo<UpdateAllCase>& info) { return std::string(info.param.name); });

TEST_F(AppModelSoftwareTest, UpdateAllReplacesOnlyTheApplicationsItCouldFetch)
{
    feedApp("Alpha");
    feedApp("Beta", true);
    AppModel model(setup());
    // Nobody has signed in here, so the store part stays 0/0 while the feed applications are still
    // updated.
    model.updateAllSoftware();
    ASSERT_TRUE(settle(model));
    EXPECT_EQ(model.lastActionLog(), "✗ update-all fennex=1/2 store=0/0");
    EXPECT_EQ(appExecutable("Alpha"), "new");
    EXPECT_EQ(appExecutable("Beta"), "old") << "a failed update leaves the application as it was";
}

TEST_F(AppModelSoftwareTest, OneFeedHostUpdateKeepsTheReleaseSignatureThroughQml)
{
    const TestSupport::SigningKey publisher;
    feedApp("Signed", false, &publisher);
    const DorvaleCore::NativeFennexReceive::URLSessionFetcher fetcher;
    // Scans directly, without the model, to get a finding whose signature can be followed through
    // the conversion to QML's form.
    const auto findings = DorvaleCore::FennexHostOutdated::scan(m_home.file("Applications"), fetcher);
    ASSERT_EQ(findings.size(), 1u);
    ASSERT_TRUE(findings.front().edSignature.has_value());

    AppModel model(setup());
    const QVariantMap value = AppModel::fennexFindingValue(findings.front());
    // The round trip must lose nothing, since the map is all that updateFennexHost gets.
    EXPECT_EQ(AppModel::fennexFinding(value), findings.front());
    model.updateFennexHost(value);
    ASSERT_TRUE(QmlHarness::waitFor([&] { return model.isBusy(); }));
    EXPECT_EQ(model.busyMessage(), "Signed.app");
    ASSERT_TRUE(settle(model));
    EXPECT_EQ(model.lastActionLog(), "✓ fennex Signed.app");
    EXPECT_EQ(appExecutable("Signed"), "new");

    // Without its signature the release is refused, through the gate's failure line.
    feedApp("Signed", false, &publisher);
    QVariantMap withoutSignature = value;
    withoutSignature.remove("edSignature");
    model.updateFennexHost(withoutSignature);
    ASSERT_TRUE(settle(model));
    EXPECT_TRUE(model.lastActionLog().startsWith("✗ ")) << model.lastActionLog().toStdString();
    EXPECT_EQ(appExecutable("Signed"), "old");
}

TEST_F(AppModelSoftwareTest, InquiryLinesAndTheirRecord)
{
    AppModel model(setup());
    model.setLanguage("en");
    // One entry per finished inquiry: nullopt for success, otherwise the error's text.
    std::vector<std::optional<QString>> answers;
    const auto submit = [&](const QString& text) {
        model.submitSupportInquiry(AppModel::productRow(product(42, "Ledger Pro")), text, false, false,
                                   [&](std::optional<QString> error) { answers.push_back(error); });
        // Waits for any answer at all, so the list has to be cleared before submit is used again.
        ASSERT_TRUE(QmlHarness::waitFor([&] { return !answers.empty(); }, 60000));
    };

    submit("It crashes on start");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers.front().has_value());
    const std::vector<std::string> files = feedbackFiles();
    ASSERT_EQ(files.size(), 1u);
    // The first eight characters of the file name are the short id that the line shows; "Ledger
    // Pro" with id 42 becomes "ledger-pro-42".
    const QString shortID = QString::fromStdString(files.front().substr(0, 8));
    EXPECT_EQ(model.lastActionLog(), model.loc().format("AppModel+Software.string-5", {shortID, "ledger-pro-42"}));
    EXPECT_TRUE(model.lastActionLog().startsWith("✓ ")) << model.lastActionLog().toStdString();
    EXPECT_NE(PlatformKit::readFile(m_home.file(".kavrel/feedback/" + files.front()))->find("It crashes on start"),
              std::string::npos);

    answers.clear();
    submit("   ");
    ASSERT_TRUE(answers.front().has_value()) << "a blank inquiry is refused";
    // The line carries the same error text that the callback received.
    EXPECT_EQ(model.lastActionLog(), model.loc().format("AppModel+Software.string-7", {*answers.front()}));
    EXPECT_TRUE(model.lastActionLog().startsWith("✗ ")) << model.lastActionLog().toStdString();
    EXPECT_EQ(feedbackFiles().size(), 1u) << "nothing is filed";

    // QML's form hears the same through the signal; the gate is not involved.
    QSignalSpy finished(&model, &AppModel::supportInquiryFinished);
    // This form returns a request number instead of taking a callback. The signal repeats that
    // number first, then gives the error, which is null on success.
    const int request = model.submitSupportInquiry(product(42, "Ledger Pro"), "Second", false, false);
    ASSERT_TRUE(QmlHarness::waitFor([&] { return finished.count() > 0; }, 60000));
    EXPECT_EQ(finished.first().at(0).toInt(), request);
    EXPECT_TRUE(finished.first().at(1).isNull());
    EXPECT_FALSE(model.isBusy());
}
