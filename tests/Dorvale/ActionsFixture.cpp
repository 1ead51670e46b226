/*
 * Builds the world in which a test drives the model's actions: a temporary home, a loopback store
 * and fake tools that answer from small script files. The constructor sets the environment and
 * scripts the vault helper's answers, and a test may then add a catalogue, a token or further tool
 * answers. Actions run through runGated or refreshAndWait, both of which end in settle, so that
 * the log lines, the kept token and the tool log can be read without racing the workers.
 */
#include "ActionsFixture.h"

#include "QmlHarness.h"

#include "DeviceSignInKit/DeviceAccountManager.h"
#include "KeychainKit/KeychainRead.h"
#include "PlatformKit/FileSystem.h"
#include "VessraClientKit/VessraIdentity.h"

#include <QSignalSpy>

#include <algorithm>
#include <filesystem>
#include <sstream>

using namespace DorvaleTest;

// The connection names no context object, so the lambda runs directly inside the emission and
// isBusy() is read at that very moment. It captures this, which is why a recorder cannot be
// copied.
LogRecorder::LogRecorder(Dorvale::AppModel& model)
    : m_connection(QObject::connect(&model, &Dorvale::AppModel::lastActionLogChanged,
                                    [this, &model] { lines.push_back({model.lastActionLog(), model.isBusy()}); }))
{
}

LogRecorder::~LogRecorder()
{
    // Without this, a later signal would append to a vector that is gone. If the model was
    // destroyed first, the connection has already ended and the call does nothing.
    QObject::disconnect(m_connection);
}

bool LogRecorder::contains(const QString& text) const
{
    // The whole line has to match; a part of one is not enough.
    return std::any_of(lines.begin(), lines.end(), [&](const Line& line) { return line.text == text; });
}

ActionsFixture::ActionsFixture()
{
    m_home.setEnv("VARN_BASE_URL", m_server.baseURL());
    m_home.setEnv("PATH", m_home.file("no-tools"));
    m_home.setEnv("VESSRA_CLI_PATH", std::string(FAKE_TOOL_PATH));
    m_home.setEnv("FAKE_TOOL_SCRIPT", m_scripts);
    m_home.setEnv("FAKE_TOOL_LOG", m_home.file("tool.log"));
    // copy_file does not create missing folders, so .local/bin has to exist first.
    std::filesystem::create_directories(std::filesystem::path(m_ordwin).parent_path());
    std::filesystem::copy_file(FAKE_TOOL_PATH, m_ordwin);

    // The vault helper knows this program as its registered agent and the card's owner.
    scriptTool("agent list --json", R"([{"id":"app:dorvale","name":"dorvale","executablePath":")" +
                                        VessraClientKit::VessraIdentity::defaultExecutablePath() +
                                        R"(","enabled":true}])");
    scriptTool("credential list --tenant all --json", R"([{"id":"c1","name":"store","ownerTenantID":"tenant-1"}])");
    scriptTool("credential fetch", R"({"credentialID":"c1","credentialName":"store","value":"vault-secret"})");
}

void ActionsFixture::serveCatalogue(int count)
{
    // The comma goes before each item but the first: a count of 2 gives {…"id":1…},{…"id":2…}, and
    // 0 gives an empty list.
    std::string items;
    for (int id = 1; id <= count; ++id) {
        items += std::string(items.empty() ? "" : ",") + R"({"product":{"id":)" + std::to_string(id) +
                 R"(,"name":"Product )" + std::to_string(id) + R"(","platforms":["mac"]}})";
    }
    m_server.reply("GET", "/api/library", TestSupport::ScriptedReply{.body = R"({"items":[)" + items + "]}"});
}

void ActionsFixture::keepToken(const std::optional<std::string>& token)
{
    const std::string service(DeviceSignInKit::DeviceAccountManager::keychainService);
    const std::string account(DeviceSignInKit::DeviceAccountManager::account);
    (void)m_keychain.remove(service, account);
    // Whatever was stored has been removed by now, so the add meets no older item. A failed
    // assertion leaves only this method; the calling test runs on with the failure recorded.
    if (token) {
        ASSERT_TRUE(m_keychain.add(service, account, "token", *token, std::nullopt).ok());
    }
}

std::optional<std::string> ActionsFixture::keptToken()
{
    return DeviceSignInKit::DeviceAccountManager::storedAccountToken(m_keychain);
}

void ActionsFixture::scriptTool(const std::string& subcommand, const std::string& out, int code, const std::string& err)
{
    // Blanks become underscores and nothing else changes: "ship probitt-tarko" is answered by
    // ship_probitt-tarko.out, .err and .code.
    std::string name = subcommand;
    std::replace(name.begin(), name.end(), ' ', '_');
    TestSupport::writeTestFile(m_scripts + "/" + name + ".out", out);
    TestSupport::writeTestFile(m_scripts + "/" + name + ".err", err);
    TestSupport::writeTestFile(m_scripts + "/" + name + ".code", std::to_string(code));
}

std::vector<std::string> ActionsFixture::buildToolRuns() const
{
    std::vector<std::string> runs;
    // A log that does not exist yet reads as empty text, which means no runs.
    std::istringstream log(PlatformKit::readFile(m_home.file("tool.log")).value_or(""));
    for (std::string line; std::getline(log, line);) {
        // The logged arguments are separated by the 0x1f character. Once joined by blanks, an
        // argument that itself holds a blank looks like two.
        std::replace(line.begin(), line.end(), '\x1f', ' ');
        // The vault helper logs here too; the build tool's words are its own.
        if (line.starts_with("install ") || line.starts_with("ship ")) {
            runs.push_back(line);
        }
    }
    return runs;
}

bool ActionsFixture::runGated(Dorvale::AppModel& model, const std::function<void()>& action, int milliseconds)
{
    // The spy has to exist before the action starts, because the gate's first change can be
    // signalled during the call.
    QSignalSpy busy(&model, &Dorvale::AppModel::isBusyChanged);
    action();
    if (!model.isBusy()) {
        return false;
    }
    // Two changes are one closing and one opening of the gate, so a state read between them does
    // not count as the end.
    const bool ended = QmlHarness::waitFor([&] { return busy.count() >= 2 && !model.isBusy(); }, milliseconds);
    settle(model);
    return ended;
}

bool ActionsFixture::refreshAndWait(Dorvale::AppModel& model)
{
    // Created before refresh() so that a signal sent during the call is counted too.
    QSignalSpy refreshed(&model, &Dorvale::AppModel::refreshed);
    model.refresh();
    const bool done = QmlHarness::waitFor([&] { return refreshed.count() > 0; }, 30000);
    settle(model);
    return done;
}

void ActionsFixture::settle(Dorvale::AppModel& model)
{
    // A worker's result is applied by the event loop and may start another worker, so one pass is
    // not enough; three rounds cover such a chain two steps further.
    for (int round = 0; round < 3; ++round) {
        model.waitForWorkers();
        QmlHarness::settle();
    }
}

std::promise<void> ActionsFixture::holdGate(Dorvale::AppModel& model)
{
    std::promise<void> release;
    // share() makes the captured future copyable, and with it the lambda. The wait blocks, so it
    // has to run off the calling thread. Destroying the promise unfulfilled also ends the wait, so
    // a test that returns early does not leave the worker stuck.
    model.runBusy(QStringLiteral("holding"), [released = release.get_future().share()] {
        released.wait();
        return std::function<void()>([] {});
    });
    return release;
}
