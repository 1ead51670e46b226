// The built application on a real X display while a screen reader listens on the desktop's
// accessibility bus, driven by real keys as a screen reader's user drives it: a chooser
// opened and dismissed, its window or pane then closed, and the program quit. The
// offscreen platform has no accessibility bridge, so only this shows what a listener does
// to the window.

#include "QmlHarness.h"

#include "CommandKit/CommandKitSync.h"
#include "CommandKit/ProcessRun.h"
#include "CommandKit/RunningProcess.h"
#include "PlatformKit/FileSystem.h"

#include "PrivateSessionBus.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

using namespace DorvaleTest;

namespace {

// Generous for a sanitized build on a busy machine; a condition that holds ends a wait at once.
constexpr int stepMilliseconds = 60000;
// The sanitized application's start on a machine busy with the whole suite.
constexpr double startSeconds = 120;

/// One line of what the listener heard: an event, and the name of its source where the
/// listener knows it.
struct Heard {
    std::string type;
    std::string detail;
    std::string name;
};

class ScreenReaderListeningTest;

/// What the user does between the window's start and quitting.
struct Use {
    const char* name;
    std::function<void(ScreenReaderListeningTest&)> steps;
};

void PrintTo(const Use& use, std::ostream* out)
{
    *out << use.name;
}

class ScreenReaderListeningTest : public ::testing::TestWithParam<Use> {
public:
    ScreenReaderListeningTest()
    {
        // The accessibility bus's socket goes under the runtime folder.
        PlatformKit::createDirectories(m_runtime);
        m_home.setEnv("XDG_RUNTIME_DIR", m_runtime);
    }

    ~ScreenReaderListeningTest() override
    {
        stopApplication();
        for (auto* process : {&m_listener, &m_display}) {
            if (*process) {
                (*process)->terminate();
                (void)(*process)->waitUntilExit();
            }
        }
    }

    /// A display server of the test's own, on the first free display number.
    [[nodiscard]] bool startDisplay()
    {
        const std::string number = m_home.file("display");
        m_display = std::make_unique<CommandKit::RunningProcess>(CommandKit::CommandKitSync::spawn(
            "/bin/sh", {"-c", R"(exec Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp >"$0")", number}));
        // The number is written once the server accepts connections.
        if (!QmlHarness::waitFor([&] { return PlatformKit::readFile(number).value_or("").ends_with('\n'); },
                                 stepMilliseconds)) {
            return false;
        }
        m_displayName = ":" + PlatformKit::readFile(number).value_or("");
        m_displayName.pop_back();
        m_home.setEnv("DISPLAY", m_displayName);
        return true;
    }

    /// The stand-in screen reader, registered for every event; the session bus starts the
    /// accessibility bus and its registry on the first request, as on a desktop.
    [[nodiscard]] bool startListener()
    {
        m_bus = std::make_unique<TestSupport::PrivateSessionBus>(m_home);
        if (!m_bus->isRunning()) {
            return false;
        }
        m_listener = std::make_unique<CommandKit::RunningProcess>(
            CommandKit::CommandKitSync::spawn(SCREEN_READER_STAND_IN, {m_heardFile}));
        return QmlHarness::waitFor([&] { return PlatformKit::readFile(m_heardFile).value_or("").starts_with("ready\n"); },
                                   stepMilliseconds);
    }

    void startApplication()
    {
        CommandKit::ProcessRun::Request request;
        request.executable = "/bin/sh";
        request.arguments = {"-c", R"(exec "$0" 2>"$1")", DORVALE_EXECUTABLE, m_log};
        request.environment = {{"HOME", m_home.path()},
                               {"PATH", "/usr/bin:/bin"},
                               {"XDG_RUNTIME_DIR", m_runtime},
                               {"DISPLAY", m_displayName},
                               {"DBUS_SESSION_BUS_ADDRESS", m_bus->address()},
                               {"QT_QPA_PLATFORM", "xcb"},
                               // Accessibility on, as a running screen reader's status on the
                               // session bus turns it on.
                               {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"},
                               {"LANG", "C.UTF-8"},
                               {"VARN_BASE_URL", "http://127.0.0.1:9"},
                               // The vault helper: two store cards for the card chooser.
                               {"VESSRA_CLI_PATH", FAKE_TOOL_PATH},
                               {"FAKE_TOOL_SCRIPT", m_scripts},
                               {"ASAN_OPTIONS", "detect_leaks=0"}};
        TestSupport::writeTestFile(m_scripts + "/credential_list_--tenant_all_--json.out",
                                   R"([{"id":"c1","name":"Store card","kind":"apiToken","host":"varn.example","secretStored":true},)"
                                   R"({"id":"c2","name":"Spare card","kind":"apiToken","host":"varn.example","secretStored":true}])");
        TestSupport::writeTestFile(m_scripts + "/credential_list_--tenant_all_--json.err", "");
        TestSupport::writeTestFile(m_scripts + "/credential_list_--tenant_all_--json.code", "0");
        request.timeout = 240;
        request.stop = m_stopApplication.get_token();
        m_application = std::thread([this, request] {
            m_outcome = CommandKit::ProcessRun::run(request);
            m_ended = true;
        });
    }

    void stopApplication()
    {
        if (m_application.joinable()) {
            m_stopApplication.request_stop();
            m_application.join();
        }
    }

    [[nodiscard]] std::string log() const { return PlatformKit::readFile(m_log).value_or(""); }

    [[nodiscard]] std::vector<Heard> heard() const
    {
        std::vector<Heard> lines;
        // Whole lines only: the listener may be writing the last one.
        std::string whole = PlatformKit::readFile(m_heardFile).value_or("");
        whole.erase(whole.find_last_of('\n') + 1);
        std::istringstream text(whole);
        for (std::string line; std::getline(text, line);) {
            Heard event;
            std::istringstream fields(line);
            std::getline(fields, event.type, '\t');
            std::getline(fields, event.detail, '\t');
            std::getline(fields, event.name);
            lines.push_back(event);
        }
        return lines;
    }

    /// Waits until the listener hears, after the first `from` lines, an event of that type
    /// and detail from a source of that name; false as soon as the application has ended.
    [[nodiscard]] bool hears(std::size_t from, const std::string& type, const std::string& detail,
                             const std::string& name) const
    {
        const auto found = [&] {
            const std::vector<Heard> lines = heard();
            for (std::size_t at = from; at < lines.size(); ++at) {
                if (lines[at].type == type && lines[at].detail == detail && lines[at].name == name) {
                    return true;
                }
            }
            return false;
        };
        return QmlHarness::waitFor([&] { return m_ended || found(); }, stepMilliseconds) && found();
    }

    [[nodiscard]] static bool xdotool(const std::vector<std::string>& arguments, std::string* output = nullptr)
    {
        // A search waits for its window as long as the application may take to start.
        const auto outcome = CommandKit::ProcessRun::runTool("/usr/bin/xdotool", arguments, startSeconds);
        if (output != nullptr && outcome) {
            *output = outcome->standardOutput;
        }
        return outcome && outcome->exitCode == 0 && !outcome->terminated;
    }

    void press(const std::string& keys) { ASSERT_TRUE(xdotool({"key", keys})) << keys; }

    /// Gives the keyboard to the shown window of that title once it is there.
    void focusWindow(const std::string& title)
    {
        std::string window;
        ASSERT_TRUE(xdotool({"search", "--sync", "--onlyvisible", "--name", "^" + title + "$"}, &window)) << log();
        window = window.substr(0, window.find('\n'));
        ASSERT_TRUE(xdotool({"windowfocus", "--sync", window})) << title;
    }

    void waitWindowGone(const std::string& title)
    {
        ASSERT_TRUE(QmlHarness::waitFor(
            [&] { return m_ended || !xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"}); },
            stepMilliseconds));
        ASSERT_FALSE(m_ended) << "the application ended as the window closed:\n" << log();
    }

    /// Tabs until the listener hears that the control of that name has the focus.
    void tabTo(const std::string& name)
    {
        for (int press = 0; press < 60; ++press) {
            const std::size_t from = heard().size();
            this->press("Tab");
            ASSERT_TRUE(QmlHarness::waitFor([&] { return m_ended || focusedSince(from); }, stepMilliseconds));
            ASSERT_FALSE(m_ended) << "the application ended on the way to " << name << ":\n" << log();
            if (lastFocused() == name) {
                return;
            }
        }
        FAIL() << "Tab never reached " << name;
    }

    /// Opens the focused chooser, waits until its option of that name has been made, and
    /// dismisses it with Escape (the keys that follow come after it).
    void openAndDismiss(const std::string& option)
    {
        const std::size_t from = heard().size();
        press("space");
        ASSERT_TRUE(hears(from, "object:property-change:accessible-name", "0", option)) << log();
        press("Escape");
    }

    [[nodiscard]] bool focusedSince(std::size_t from) const
    {
        const std::vector<Heard> lines = heard();
        for (std::size_t at = from; at < lines.size(); ++at) {
            if (lines[at].type == "object:state-changed:focused" && lines[at].detail == "1") {
                return true;
            }
        }
        return false;
    }

    [[nodiscard]] std::string lastFocused() const
    {
        std::string name;
        for (const Heard& line : heard()) {
            if (line.type == "object:state-changed:focused" && line.detail == "1") {
                name = line.name;
            }
        }
        return name;
    }

protected:
    TestSupport::TempHome m_home;
    std::string m_displayName;
    std::string m_runtime = m_home.file("runtime");
    std::string m_heardFile = m_home.file("heard.log");
    std::string m_log = m_home.file("application.log");
    std::string m_scripts = m_home.file("tool-script");
    std::unique_ptr<CommandKit::RunningProcess> m_display;
    std::unique_ptr<TestSupport::PrivateSessionBus> m_bus;
    std::unique_ptr<CommandKit::RunningProcess> m_listener;
    std::stop_source m_stopApplication;
    std::thread m_application;
    std::atomic<bool> m_ended = false;
    CommandKit::ProcessRun::Outcome m_outcome;
};

}  // namespace

TEST_P(ScreenReaderListeningTest, TheApplicationQuitsCleanlyAfterwards)
{
    ASSERT_TRUE(startDisplay());
    ASSERT_TRUE(startListener()) << "no accessibility bus or listener";
    startApplication();
    focusWindow("Dorvale");
    // The bridge talks to the listener: the window's activation was heard.
    ASSERT_TRUE(hears(0, "window:activate", "0", "Dorvale")) << log();
    GetParam().steps(*this);
    if (HasFatalFailure()) {
        return;
    }
    press("ctrl+q");
    ASSERT_TRUE(QmlHarness::waitFor([&] { return m_ended.load(); }, stepMilliseconds)) << log();
    m_application.join();
    EXPECT_EQ(m_outcome.exitCode, 0) << log();
    EXPECT_FALSE(m_outcome.terminated);
}

INSTANTIATE_TEST_SUITE_P(
    Uses, ScreenReaderListeningTest,
    ::testing::Values(Use{"NothingElse", [](ScreenReaderListeningTest&) {}},
                      Use{"LanguageChooserThenSettingsClosed",
                          [](ScreenReaderListeningTest& test) {
                              test.press("ctrl+comma");
                              test.focusWindow("Settings");
                              test.tabTo("Language");
                              test.openAndDismiss("English");
                              test.press("ctrl+w");
                              test.waitWindowGone("Settings");
                              test.focusWindow("Dorvale");
                              test.tabTo("Account");
                          }},
                      Use{"CardChooserThenAppsPane",
                          [](ScreenReaderListeningTest& test) {
                              test.tabTo("Account");
                              test.press("space");
                              test.tabTo("Advanced: vault card or account token");
                              test.press("space");
                              test.tabTo("Card");
                              test.openAndDismiss("Store card");
                              test.tabTo("Apps");
                              test.press("space");
                              // The keyboard moves on in the window once the account pane is gone.
                              test.tabTo("Account");
                          }}),
    [](const ::testing::TestParamInfo<Use>& info) { return std::string(info.param.name); });
