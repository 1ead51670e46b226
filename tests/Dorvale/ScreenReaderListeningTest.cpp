// The built application on a real X display while a screen reader listens on the desktop's
// accessibility bus, driven by real keys as a screen reader's user drives it: a chooser
// opened and dismissed, its window or pane then closed, and the program quit; and a
// session over a loopback store, counting what the listener hears of the status line,
// the language list and the updates' buttons, and where a sign-in's controls are drawn.
// The offscreen platform has no accessibility bridge, so only this shows what a listener
// does to the window.

#include "QmlHarness.h"

#include "CommandKit/CommandKitSync.h"
#include "CommandKit/ProcessRun.h"
#include "CommandKit/RunningProcess.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/UserDefaults.h"
#include "VarnCoreKit/DownloadEngine.h"
#include "VarnCoreKit/InstallationStore.h"

#include "LoopbackServer.h"
#include "PrivateSessionBus.h"
#include "TempHome.h"
#include "ZipFixture.h"

#include <gtest/gtest.h>

#include <QScopeGuard>

#include <csignal>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <algorithm>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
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
    std::string role;
    /// The role of the source's parent, where the listener was asked to find it.
    std::string parentRole;
    /// Where the source is on the screen ("x y width height"), for a focus gained or an
    /// object shown or moved.
    std::string place;
};

class ListeningFixture : public ::testing::Test {
public:
    ListeningFixture()
    {
        // The accessibility bus's socket goes under the runtime folder.
        PlatformKit::createDirectories(m_runtime);
        m_home.setEnv("XDG_RUNTIME_DIR", m_runtime);
    }

    ~ListeningFixture() override
    {
        resumeListener();
        stopApplication();
        for (auto* process : {&m_keyring, &m_listener, &m_display}) {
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
    /// accessibility bus and its registry on the first request, as on a desktop. With
    /// m_listenerAsksParents, it finds each event's source's parent; with m_listenerReviews,
    /// it reviews the screen when asked (reviewScreen); with m_listenerIsLate, it can be
    /// turned late (turnListenerLate).
    [[nodiscard]] bool startListener()
    {
        m_bus = std::make_unique<TestSupport::PrivateSessionBus>(m_home);
        if (!m_bus->isRunning()) {
            return false;
        }
        std::vector<std::string> arguments{m_heardFile};
        for (const auto& [wanted, option] : {std::pair{m_listenerAsksParents, "--parents"},
                                             std::pair{m_listenerReviews, "--reviews"},
                                             std::pair{m_listenerIsLate, "--late"}}) {
            if (wanted) {
                arguments.insert(arguments.begin(), option);
            }
        }
        m_listener = std::make_unique<CommandKit::RunningProcess>(
            CommandKit::CommandKitSync::spawn(SCREEN_READER_STAND_IN, arguments));
        return QmlHarness::waitFor([&] { return PlatformKit::readFile(m_heardFile).value_or("").starts_with("ready\n"); },
                                   stepMilliseconds);
    }

    /// Has the listener walk the applications' trees, keeping what it learns of each
    /// object, and waits until it has.
    void reviewScreen() { signalListener(SIGUSR1, "reviewed"); }

    /// Turns the listener late, or prompt again, and waits until it is.
    void turnListenerLate() { signalListener(SIGUSR2, "late"); }

    /// Sends the listener the signal and waits for one more line of the type it answers with.
    void signalListener(int signal, const std::string& answer)
    {
        const auto answers = [&] {
            const std::vector<Heard> lines = heard();
            return std::count_if(lines.begin(), lines.end(), [&](const Heard& line) { return line.type == answer; });
        };
        const auto before = answers();
        ASSERT_EQ(::kill(m_listener->processIdentifier(), signal), 0);
        ASSERT_TRUE(QmlHarness::waitFor([&] { return answers() > before; }, stepMilliseconds)) << answer;
    }

    /// Holds the listener back from the events, as a reader still busy with what came
    /// before: it asks each event's source later, when it comes to that event.
    void pauseListener() { (void)::kill(m_listener->processIdentifier(), SIGSTOP); }
    void resumeListener()
    {
        if (m_listener) {
            (void)::kill(m_listener->processIdentifier(), SIGCONT);
        }
    }

    /// An unlocked keyring (Secret Service) on the test's own session bus, its files in the
    /// test's folder, for a sign-in that keeps the account token; as scripts/with-keyring.sh
    /// starts one for the offscreen tests.
    [[nodiscard]] bool startKeyring()
    {
        const std::string password = m_home.file("keyring-password");
        TestSupport::writeTestFile(password, "keyring");
        PlatformKit::createDirectories(m_home.file("keyring-data"));
        m_home.setEnv("XDG_DATA_HOME", m_home.file("keyring-data"));
        m_keyring = std::make_unique<CommandKit::RunningProcess>(CommandKit::CommandKitSync::spawn(
            "/bin/sh", {"-c", R"(exec gnome-keyring-daemon --foreground --unlock --components=secrets <"$0" >/dev/null)",
                        password}));
        return QmlHarness::waitFor(
            [&] {
                const auto owner = CommandKit::ProcessRun::runTool(
                    "/usr/bin/dbus-send",
                    {"--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                     "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"},
                    startSeconds);
                return owner && owner->standardOutput.find("boolean true") != std::string::npos;
            },
            stepMilliseconds);
    }

    /// Starts the application; `more` is added to its environment.
    void startApplication(const std::map<std::string, std::string>& more = {})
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
                               {"VARN_BASE_URL", m_store.baseURL()},
                               // The vault helper: two store cards for the card chooser.
                               {"VESSRA_CLI_PATH", FAKE_TOOL_PATH},
                               {"FAKE_TOOL_SCRIPT", m_scripts},
                               {"ASAN_OPTIONS", "detect_leaks=0"}};
        request.environment.insert(more.begin(), more.end());
        TestSupport::writeTestFile(m_scripts + "/credential_list_--tenant_all_--json.out",
                                   R"([{"id":"c1","name":"Store card","kind":"apiToken","host":"varn.example","secretStored":true},)"
                                   R"({"id":"c2","name":"Spare card","kind":"apiToken","host":"varn.example","secretStored":true}])");
        TestSupport::writeTestFile(m_scripts + "/credential_list_--tenant_all_--json.err", "");
        TestSupport::writeTestFile(m_scripts + "/credential_list_--tenant_all_--json.code", "0");
        // The card's secret, handed to the application as the vault's own agent.
        TestSupport::writeTestFile(m_scripts + "/agent_list_--json.out",
                                   std::string(R"([{"id":"app:dorvale","name":"dorvale","executablePath":")")
                                       + DORVALE_EXECUTABLE + R"(","enabled":true}])");
        TestSupport::writeTestFile(m_scripts + "/credential_fetch.out",
                                   R"({"credentialID":"c1","credentialName":"Store card","value":"vault-secret"})");
        request.timeout = 240;
        request.stop = m_stopApplication.get_token();
        m_application = std::thread([this, request] {
            m_outcome = CommandKit::ProcessRun::run(request);
            m_ended = true;
        });
    }

    /// The display, the listener and the application, its window given the keyboard.
    void start()
    {
        ASSERT_TRUE(startDisplay());
        ASSERT_TRUE(startListener()) << "no accessibility bus or listener";
        startApplication();
        focusWindow("Dorvale");
        awaitTheStart();
    }

    /// The window met as a person meets it: activated (the bridge talks to the listener),
    /// and the keyboard on its first control, heard before the first key is pressed. A key
    /// pressed earlier would race the start: a Tab could be taken before or after it.
    void awaitTheStart()
    {
        ASSERT_TRUE(hears(0, "window:activate", "0", "Dorvale")) << log();
        ASSERT_TRUE(QmlHarness::waitFor([&] { return m_ended || focusedSince(0); }, stepMilliseconds))
            << "the window opened with the keyboard on no control\n" << log();
    }

    /// Quits by the keys and expects a clean end.
    void quit()
    {
        press("ctrl+q");
        ASSERT_TRUE(QmlHarness::waitFor([&] { return m_ended.load(); }, stepMilliseconds)) << log();
        m_application.join();
        EXPECT_EQ(m_outcome.exitCode, 0) << log();
        EXPECT_FALSE(m_outcome.terminated);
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
            std::getline(fields, event.name, '\t');
            std::getline(fields, event.role, '\t');
            std::getline(fields, event.parentRole, '\t');
            std::getline(fields, event.place);
            std::replace(event.place.begin(), event.place.end(), '\t', ' ');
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

    /// Sizes the hub window as the user did, by its window manager's request.
    void sizeWindow(int width, int height)
    {
        ASSERT_TRUE(QmlHarness::waitFor(
            [&] {
                std::string window;
                if (!xdotool({"search", "--onlyvisible", "--name", "^Dorvale$"}, &window)) {
                    return false;
                }
                window = window.substr(0, window.find('\n'));
                return xdotool({"windowsize", "--sync", window, std::to_string(width), std::to_string(height)});
            },
            stepMilliseconds));
    }

    /// Gives the keyboard to the shown window of that title once it is there.
    void focusWindow(const std::string& title)
    {
        // A search also fails on a window that goes away while it looks (a tooltip, say).
        ASSERT_TRUE(QmlHarness::waitFor(
            [&] {
                std::string window;
                if (!xdotool({"search", "--sync", "--onlyvisible", "--name", "^" + title + "$"}, &window)) {
                    return m_ended.load();
                }
                window = window.substr(0, window.find('\n'));
                return m_ended || xdotool({"windowfocus", "--sync", window});
            },
            stepMilliseconds))
            << title << "\n"
            << log();
        ASSERT_FALSE(m_ended) << "the application ended before its window " << title << ":\n" << log();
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
        std::string passed;
        for (const std::string& each : namesSince(0, focus)) {
            passed += each + " | ";
        }
        FAIL() << "Tab never reached " << name << "; the focus went through " << passed;
    }

    /// Tabs to the control of that name and presses it with Space.
    void pressControl(const std::string& name)
    {
        tabTo(name);
        if (!HasFatalFailure()) {
            press("space");
        }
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

    /// A focus gained.
    [[nodiscard]] static bool focus(const Heard& line)
    {
        return line.type == "object:state-changed:focused" && line.detail == "1";
    }
    /// A name change of the status bar.
    [[nodiscard]] static bool statusLine(const Heard& line)
    {
        return line.type == "object:property-change:accessible-name" && line.role == "status bar";
    }

    /// The sources' names of the events of that kind after the first `from` lines, in
    /// order; each as the listener found it when it asked, which may be a later name.
    [[nodiscard]] std::vector<std::string> namesSince(std::size_t from, bool (*kind)(const Heard&)) const
    {
        std::vector<std::string> names;
        const std::vector<Heard> lines = heard();
        for (std::size_t at = from; at < lines.size(); ++at) {
            if (kind(lines[at])) {
                names.push_back(lines[at].name);
            }
        }
        return names;
    }

    /// Where the application reports the showing objects of these names, as a magnifier
    /// asks: name → "x y width height" on the screen.
    [[nodiscard]] std::map<std::string, std::string> placesOf(const std::vector<std::string>& names) const
    {
        std::vector<std::string> arguments{"--extents"};
        arguments.insert(arguments.end(), names.begin(), names.end());
        std::map<std::string, std::string> places;
        const auto outcome = CommandKit::ProcessRun::runTool(SCREEN_READER_STAND_IN, arguments, startSeconds);
        if (!outcome) {
            return places;
        }
        std::istringstream text(outcome->standardOutput);
        for (std::string line; std::getline(text, line);) {
            const std::size_t nameEnd = line.find('\t');
            std::string place = line.substr(nameEnd + 1);
            std::replace(place.begin(), place.end(), '\t', ' ');
            places[line.substr(0, nameEnd)] = place;
        }
        return places;
    }

    /// The same as width × height.
    [[nodiscard]] std::map<std::string, std::pair<int, int>> sizesOf(const std::vector<std::string>& names) const
    {
        std::map<std::string, std::pair<int, int>> sizes;
        for (const auto& [name, place] : placesOf(names)) {
            int x = 0;
            int y = 0;
            int width = 0;
            int height = 0;
            std::istringstream(place) >> x >> y >> width >> height;
            sizes[name] = {width, height};
        }
        return sizes;
    }

    [[nodiscard]] bool focusedSince(std::size_t from) const { return !namesSince(from, focus).empty(); }

    /// How many times a menu was heard shown.
    [[nodiscard]] std::size_t menusShown() const
    {
        const std::vector<Heard> lines = heard();
        return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [](const Heard& line) {
            return line.type == "object:state-changed:showing" && line.role == "popup menu" && line.detail == "1";
        }));
    }

    [[nodiscard]] std::string lastFocused() const
    {
        const std::vector<std::string> names = namesSince(0, focus);
        return names.empty() ? std::string() : names.back();
    }

protected:
    TestSupport::TempHome m_home;
    std::string m_displayName;
    std::string m_runtime = m_home.file("runtime");
    std::string m_heardFile = m_home.file("heard.log");
    std::string m_log = m_home.file("application.log");
    std::string m_scripts = m_home.file("tool-script");
    bool m_listenerAsksParents = false;
    bool m_listenerReviews = false;
    bool m_listenerIsLate = false;
    std::unique_ptr<CommandKit::RunningProcess> m_display;
    std::unique_ptr<TestSupport::PrivateSessionBus> m_bus;
    std::unique_ptr<CommandKit::RunningProcess> m_listener;
    std::unique_ptr<CommandKit::RunningProcess> m_keyring;
    std::stop_source m_stopApplication;
    std::thread m_application;
    std::atomic<bool> m_ended = false;
    CommandKit::ProcessRun::Outcome m_outcome;
    TestSupport::LoopbackServer m_store;
};

/// The window's language and what its sign-in form's controls are called in it.
struct SignInNames {
    const char* language;
    const char* account;
    const char* email;
    const char* password;
};

/// What the user does between the window's start and quitting.
struct Use {
    const char* name;
    std::function<void(ListeningFixture&)> steps;
};

void PrintTo(const Use& use, std::ostream* out)
{
    *out << use.name;
}

class ScreenReaderListeningTest : public ListeningFixture, public ::testing::WithParamInterface<Use> {};

/// The application over a loopback store with two products, both installed from an older
/// bundle, so two updates wait; nobody signed in yet.
class HubListenedToTest : public ListeningFixture {
protected:
    HubListenedToTest()
    {
        std::string items;
        PlatformKit::createDirectories(m_home.file("zips"));
        for (const auto& [id, name] : {std::pair<int, std::string>{1, "Ledger"}, {2, "Quill"}}) {
            const std::string zip = m_home.file("zips/" + std::to_string(id) + ".zip");
            TestSupport::makeZip(zip, {{.name = "README.txt", .contents = "v2"}});
            m_store.reply("GET", "/api/products/" + std::to_string(id) + "/bundle",
                          TestSupport::ScriptedReply{.body = PlatformKit::readFile(zip).value(),
                                                     .contentType = "application/zip"});
            items += std::string(items.empty() ? "" : ",") + R"({"product":{"id":)" + std::to_string(id)
                     + R"(,"name":")" + name + R"(","platforms":["mac"]},"bundle":{"available":true,"sha256":")"
                     + VarnCoreKit::DownloadEngine().sha256Hex(zip) + R"(","size":100}})";
            VarnCoreKit::Installation installation;
            installation.folderId = "00000000-0000-0000-0000-00000000000" + std::to_string(id);
            installation.productId = id;
            installation.slug = "product-" + std::to_string(id);
            installation.name = name;
            installation.bundleSha256 = "old";
            VarnCoreKit::InstallationStore(m_home.file("Library/Application Support/Varn/installations.json"))
                .record(installation);
        }
        m_store.reply("GET", "/api/library", TestSupport::ScriptedReply{.body = R"({"items":[)" + items + "]}"});
    }

    /// The display, the listener, a keyring and the application in that language, its
    /// store taking any e-mail and password; `more` is added to its environment.
    void startForPasswordSignIn(const std::string& language, const std::map<std::string, std::string>& more = {})
    {
        ASSERT_TRUE(startDisplay());
        ASSERT_TRUE(startListener()) << "no accessibility bus or listener";
        ASSERT_TRUE(startKeyring()) << "no keyring for the password sign-in";
        m_store.reply("POST", "/api/cli/login", TestSupport::ScriptedReply{.body = R"({"account_token":"mailed"})"});
        // The language as the person chose it in Settings before.
        PlatformKit::UserDefaults(PlatformKit::UserDefaults::standardDomain, m_home.file("Library/Preferences"))
            .set("app.language", language);
        startApplication(more);
        focusWindow("Dorvale");
        awaitTheStart();
    }

    /// Opens the account pane and types an e-mail and a password into its form, by keys;
    /// Return signs in.
    void typeSignIn(const SignInNames& names)
    {
        pressControl(names.account);
        tabTo(names.email);
        ASSERT_TRUE(xdotool({"type", "a@b.c"}));
        tabTo(names.password);
        ASSERT_TRUE(xdotool({"type", "pw"}));
    }

    /// Does what `act` does and waits until the status bar has told a line that begins
    /// with `line`. What the step told is checked once the next step begins or the
    /// application has ended (the bridge sends in order, so all of this step's have
    /// arrived by then).
    void step(const char* name, const std::function<void()>& act, const std::string& line)
    {
        if (!m_steps.empty()) {
            closeStep();
        }
        m_steps.push_back({name, heard().size(), line});
        act();
        const std::size_t from = m_steps.back().from;
        ASSERT_TRUE(QmlHarness::waitFor(
            [&] {
                const std::vector<std::string> told = namesSince(from, statusLine);
                return m_ended || std::any_of(told.begin(), told.end(), [&](const std::string& each) {
                           return each.starts_with(line);
                       });
            },
            stepMilliseconds))
            << name << ": never heard " << line << " but " << ::testing::PrintToString(namesSince(from, statusLine))
            << "\n"
            << log();
    }

    /// Presses Space with the listener held back from the events until `line` is drawn:
    /// what it reads then must still be what each event told.
    void pressWhileHeldBackUntilDrawn(const std::string& line)
    {
        pauseListener();
        press("space");
        EXPECT_TRUE(QmlHarness::waitFor([&] { return !placesOf({line}).empty(); }, stepMilliseconds));
        resumeListener();
    }

    /// Checks the last step's name changes, each as the listener read it when the event
    /// arrived: the result once and last; before it at most the busy line, and only as
    /// itself (a busy line over before it was asked would read as the result).
    void closeStep()
    {
        const Step& last = m_steps.back();
        const std::vector<std::string> told = namesSince(last.from, statusLine);
        std::ostringstream names;
        for (const std::string& each : told) {
            names << each << " | ";
        }
        const auto result = [&](const std::string& each) { return each.starts_with(last.line); };
        EXPECT_TRUE(!told.empty() && result(told.back())) << last.name << ": " << names.str();
        EXPECT_EQ(std::count_if(told.begin(), told.end(), result), 1) << last.name << ": " << names.str();
        EXPECT_LE(told.size(), 2U) << last.name << ": " << names.str();
    }

    struct Step {
        const char* name;
        std::size_t from;
        std::string line;
    };
    std::vector<Step> m_steps;
};

}  // namespace

TEST_P(ScreenReaderListeningTest, TheApplicationQuitsCleanlyAfterwards)
{
    start();
    if (HasFatalFailure()) {
        return;
    }
    GetParam().steps(*this);
    if (HasFatalFailure()) {
        return;
    }
    quit();
}

INSTANTIATE_TEST_SUITE_P(
    Uses, ScreenReaderListeningTest,
    ::testing::Values(Use{"NothingElse", [](ListeningFixture&) {}},
                      Use{"LanguageChooserThenSettingsClosed",
                          [](ListeningFixture& test) {
                              test.press("ctrl+comma");
                              test.focusWindow("Settings");
                              // Settings opens with the keyboard on its first control.
                              ASSERT_TRUE(QmlHarness::waitFor([&] { return test.lastFocused() == "Language"; }))
                                  << test.lastFocused();
                              test.openAndDismiss("English");
                              test.press("ctrl+w");
                              test.waitWindowGone("Settings");
                              test.focusWindow("Dorvale");
                              test.tabTo("Account");
                          }},
                      Use{"CardChooserThenAppsPane",
                          [](ListeningFixture& test) {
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

// A session by keys as a screen reader's user goes: the language list moved through, a
// sign-in with a vault card, two reloads, the updates pane tabbed through and one update,
// a product opened twice, another installed, and a sign-out. Each new status line is
// heard once, a line shown again once more; each entry reached in the language list is
// heard as the focus; each update's buttons are heard with their product; the controls a
// sign-in shows are where they are drawn at once.
TEST_F(HubListenedToTest, EachLineIsHeardOnceAndEachControlWhereAndWhatItIs)
{
    start();
    if (HasFatalFailure()) {
        return;
    }
    press("ctrl+comma");
    focusWindow("Settings");
    // Settings opens with the keyboard on its first control.
    ASSERT_TRUE(QmlHarness::waitFor([&] { return lastFocused() == "Language"; })) << lastFocused();
    std::size_t from = heard().size();
    press("space");
    ASSERT_TRUE(hears(from, "object:property-change:accessible-name", "0", "English")) << log();
    from = heard().size();
    press("Down");
    EXPECT_TRUE(hears(from, "object:state-changed:focused", "1", "한국어")) << "the entry reached is not heard";
    press("Down");
    EXPECT_TRUE(hears(from, "object:state-changed:focused", "1", "English")) << "the entry reached is not heard";
    press("Escape");
    press("ctrl+w");
    waitWindowGone("Settings");
    focusWindow("Dorvale");

    pressControl("Account");
    pressControl("Advanced: vault card or account token");
    tabTo("Card");
    from = heard().size();
    press("space");
    ASSERT_TRUE(hears(from, "object:property-change:accessible-name", "0", "Store card")) << log();
    press("Down");
    press("Return");
    tabTo("Sign in with this card");
    step("sign-in", [&] { press("space"); }, "✓ store products=2");
    if (HasFatalFailure()) {
        return;
    }
    const std::map<std::string, std::pair<int, int>> sizes = sizesOf({"Sign out", "Open the store site", "Host"});
    for (const char* name : {"Sign out", "Open the store site", "Host"}) {
        SCOPED_TRACE(name);
        const auto found = sizes.find(name);
        ASSERT_NE(found, sizes.end()) << "not found showing";
        EXPECT_GT(found->second.first, 0);
        EXPECT_GT(found->second.second, 0);
    }

    tabTo("Reload account, products and fleet status");
    step("refresh", [&] { press("space"); }, "✓ store products=2");
    step("refresh again", [&] { press("space"); }, "✓ store products=2");

    pressControl("Updates");
    from = heard().size();
    tabTo("Update Quill");
    std::vector<std::string> rowButtons;
    for (const std::string& name : namesSince(from, focus)) {
        if (name.find("Ledger") != std::string::npos || name.find("Quill") != std::string::npos) {
            rowButtons.push_back(name);
        }
    }
    EXPECT_EQ(rowButtons, (std::vector<std::string>{"Details of Ledger", "Update Ledger", "Details of Quill",
                                                    "Update Quill"}));
    step("update", [&] { press("space"); }, "✓ update product 2");

    pressControl("Apps");
    pressControl("List");
    tabTo("Open Quill");
    // The bare display has no program to open it with: the line tells that, once.
    step("open", [&] { press("space"); }, "✗ Could not open");
    step("open again", [&] { press("space"); }, "✗ Could not open");
    tabTo("Install Ledger");
    step("install", [&] { press("space"); }, "✓ install product 1");

    pressControl("Account");
    tabTo("Sign out");
    step("sign-out", [&] { press("space"); }, "✓ signed out");
    if (HasFatalFailure()) {
        return;
    }
    quit();
    closeStep();
}

// A product updated by keys from a store so slow that the strip's wait for the reader
// runs out before the result is drawn, while the listener is late: held back from the
// update's events until the result is drawn, then coming to each 0.4 s after it. The
// busy line's event, read late, reads the result; the result is heard once, and last.
TEST_F(HubListenedToTest, ALateReaderHearsEachResultOnce)
{
    m_listenerIsLate = true;
    ASSERT_NO_FATAL_FAILURE(startForPasswordSignIn("en"));
    ASSERT_NO_FATAL_FAILURE(typeSignIn({"en", "Account", "Email", "Password"}));
    step("sign-in", [&] { press("Return"); }, "✓ store products=2");
    pressControl("Apps");
    pressControl("List");
    tabTo("Update Ledger");
    // Longer than the strip waits for a reader to read the busy line.
    m_store.reply("GET", "/api/products/1/bundle",
                  TestSupport::ScriptedReply{.body = PlatformKit::readFile(m_home.file("zips/1.zip")).value(),
                                             .contentType = "application/zip",
                                             .delay = std::chrono::seconds(12)});
    step("update",
         [&] {
             turnListenerLate();
             pressWhileHeldBackUntilDrawn("✓ update product 1");
         },
         "✓ update product 1");
    if (HasFatalFailure()) {
        return;
    }
    quit();
    closeStep();
}

// The hub opens with the keyboard on its first control, heard as it gets it. A product's
// sheet opened from its card or its list row, by keys and by a click, in the hub and in
// a window of its own beside a small hub: once Escape closes it, the focus is heard back
// on the card or on the row's Details, though the keyboard was elsewhere before a click.
TEST_F(HubListenedToTest, TheKeyboardStartsOnAControlAndComesBackToWhatOpenedTheSheet)
{
    ASSERT_NO_FATAL_FAILURE(startForPasswordSignIn("en"));
    std::size_t from = 0;
    const auto focusHeard = [&](std::size_t since) {
        std::vector<Heard> focused;
        const std::vector<Heard> lines = heard();
        std::copy_if(lines.begin() + static_cast<std::ptrdiff_t>(std::min(since, lines.size())), lines.end(),
                     std::back_inserter(focused), focus);
        return focused;
    };
    // Heard before any key (the start waited for it): the control the first Tab reaches,
    // not the window.
    ASSERT_FALSE(focusHeard(0).empty());
    EXPECT_EQ(focusHeard(0).front().name, "Reload account, products and fleet status");
    EXPECT_NE(focusHeard(0).front().role, "frame");

    ASSERT_NO_FATAL_FAILURE(typeSignIn({"en", "Account", "Email", "Password"}));
    step("sign-in", [&] { press("Return"); }, "✓ store products=2");
    pressControl("Apps");
    ASSERT_FALSE(HasFatalFailure());

    // With the keyboard on `start`, opens the sheet as `open` does, waits until the sheet
    // has the keyboard, closes it with Escape and expects the focus heard back on `opener`.
    const auto openAndClose = [&](const std::string& how, const std::string& start,
                                  const std::function<void()>& open, const std::string& opener) {
        SCOPED_TRACE(how);
        if (lastFocused() != start) {
            tabTo(start);
        }
        ASSERT_FALSE(HasFatalFailure());
        from = heard().size();
        open();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(QmlHarness::waitFor(
            [&] {
                const std::vector<Heard> focused = focusHeard(from);
                return m_ended || std::any_of(focused.begin(), focused.end(), [&](const Heard& line) {
                           return line.name != start && line.name != opener;
                       });
            },
            stepMilliseconds))
            << "the sheet did not take the keyboard\n" << log();
        from = heard().size();
        press("Escape");
        ASSERT_TRUE(hears(from, "object:state-changed:focused", "1", opener))
            << "the keyboard went to " << lastFocused() << "\n" << log();
    };
    // A click at the middle of where the application reports the product's name.
    const auto clickOn = [&](const std::string& name) {
        const std::map<std::string, std::string> places = placesOf({name});
        ASSERT_TRUE(places.contains(name)) << name << " is not shown";
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        std::istringstream(places.at(name)) >> x >> y >> width >> height;
        ASSERT_TRUE(xdotool({"mousemove", std::to_string(x + width / 2), std::to_string(y + height / 2)}));
        ASSERT_TRUE(xdotool({"click", "1"}));
    };
    const auto space = [&] { press("space"); };

    ASSERT_NO_FATAL_FAILURE(openAndClose("card by keys", "Quill", space, "Quill"));
    ASSERT_NO_FATAL_FAILURE(openAndClose("card by a click", "Ledger", [&] { clickOn("Quill"); }, "Quill"));
    pressControl("List");
    ASSERT_NO_FATAL_FAILURE(openAndClose("row by keys", "Details of Quill", space, "Details of Quill"));
    ASSERT_NO_FATAL_FAILURE(
        openAndClose("row by a click", "Details of Ledger", [&] { clickOn("Quill"); }, "Details of Quill"));
    // Too small for the sheet inside: it opens in a window of its own.
    ASSERT_NO_FATAL_FAILURE(sizeWindow(720, 480));
    ASSERT_NO_FATAL_FAILURE(
        openAndClose("row by keys, the sheet in its own window", "Details of Quill", space, "Details of Quill"));
    quit();
}

namespace {

/// The window's language and what its controls are called in it.
struct ActionNames {
    SignInNames signIn;
    const char* apps;
    const char* list;
    const char* update;
    const char* open;
};

void PrintTo(const ActionNames& names, std::ostream* out)
{
    *out << names.signIn.language;
}

class ActionLinesListenedToTest : public HubListenedToTest, public ::testing::WithParamInterface<ActionNames> {};

}  // namespace

// A product updated and then opened twice, by keys, in the window's language, while the
// listener asks the status bar's name as each event arrives, for the update only once the
// result is drawn: each action's result is read once, after at most its busy line read
// as itself, and opening twice is read twice.
TEST_P(ActionLinesListenedToTest, EachActionsLineIsReadOnceAsItWasShown)
{
    const ActionNames& names = GetParam();
    ASSERT_NO_FATAL_FAILURE(startForPasswordSignIn(names.signIn.language));
    ASSERT_NO_FATAL_FAILURE(typeSignIn(names.signIn));

    step("sign-in", [&] { press("Return"); }, "✓ store products=2");
    pressControl(names.apps);
    pressControl(names.list);
    tabTo(names.update);
    // The listener comes to the update's events only once its result is drawn: what it
    // reads then must still be what each event told.
    step("update", [&] { pressWhileHeldBackUntilDrawn("✓ update product 1"); }, "✓ update product 1");
    tabTo(names.open);
    // The bare display has no program to open it with: a failure line each time.
    step("open", [&] { press("space"); }, "✗ ");
    step("open again", [&] { press("space"); }, "✗ ");
    if (HasFatalFailure()) {
        return;
    }
    quit();
    closeStep();
}

INSTANTIATE_TEST_SUITE_P(
    Languages, ActionLinesListenedToTest,
    ::testing::Values(ActionNames{{"en", "Account", "Email", "Password"}, "Apps", "List", "Update Ledger", "Open Ledger"},
                      ActionNames{{"ko", "계정", "이메일", "비밀번호"}, "앱", "목록", "Ledger 업데이트", "Ledger 열기"}),
    [](const ::testing::TestParamInfo<ActionNames>& info) { return std::string(info.param.signIn.language); });

namespace {

/// The window's language and what the controls of the actions that turn the strip busy and
/// back are called in it.
struct StripTurnNames {
    ActionNames actions;
    const char* reload;
};

void PrintTo(const StripTurnNames& names, std::ostream* out)
{
    *out << names.actions.signIn.language;
}

class StripTurnsListenedToTest : public HubListenedToTest, public ::testing::WithParamInterface<StripTurnNames> {
protected:
    StripTurnsListenedToTest() { m_listenerAsksParents = true; }
};

/// Whether the strip (the status bar) or one of its children was heard shown or hidden, or
/// gaining or losing a child: a change a reader must go and read the strip again for.
[[nodiscard]] bool stripChildrenChanged(const Heard& line)
{
    const bool ofStrip = line.role == "status bar" || line.parentRole == "status bar";
    return ofStrip
           && (line.type.starts_with("object:children-changed:") || line.type == "object:state-changed:showing"
               || line.type == "object:state-changed:visible");
}

}  // namespace

// Once the strip shows a line, three actions each turn it busy and back to a result: an
// update's short line, an open's failure too long for two lines, so the log scrolls, and a
// reload's short line again. A listener that asks each event's source and its parent hears
// each turn as name changes of the strip alone, the result once, and never one of the
// strip's children shown, hidden, added or removed.
TEST_P(StripTurnsListenedToTest, EachBusyAndResultTurnIsANameChangeOfTheStripAlone)
{
    const StripTurnNames& names = GetParam();
    ASSERT_NO_FATAL_FAILURE(startForPasswordSignIn(names.actions.signIn.language));
    ASSERT_NO_FATAL_FAILURE(typeSignIn(names.actions.signIn));
    step("sign-in", [&] { press("Return"); }, "✓ store products=2");
    pressControl(names.actions.apps);
    pressControl(names.actions.list);
    tabTo(names.actions.update);
    if (HasFatalFailure()) {
        return;
    }
    const std::size_t from = heard().size();
    step("update", [&] { press("space"); }, "✓ update product 1");
    tabTo(names.actions.open);
    // The bare display has no program to open it with: a failure of several lines.
    step("open", [&] { press("space"); }, "✗ ");
    tabTo(names.reload);
    step("reload", [&] { press("space"); }, "✓ store products=2");
    // The bridge sends in order: all the reload told has arrived before the next focus.
    const std::size_t reloaded = heard().size();
    press("Tab");
    ASSERT_TRUE(QmlHarness::waitFor([&] { return m_ended || focusedSince(reloaded); }, stepMilliseconds));
    if (HasFatalFailure()) {
        return;
    }
    std::string changes;
    const std::vector<Heard> lines = heard();
    for (std::size_t at = from; at < lines.size(); ++at) {
        if (stripChildrenChanged(lines[at])) {
            changes += lines[at].type + " " + lines[at].detail + " " + lines[at].role + " '" + lines[at].name
                       + "' in " + lines[at].parentRole + "\n";
        }
    }
    EXPECT_EQ(changes, "") << "the strip's children changed at a turn";
    quit();
    closeStep();
}

INSTANTIATE_TEST_SUITE_P(
    Languages, StripTurnsListenedToTest,
    ::testing::Values(StripTurnNames{{{"en", "Account", "Email", "Password"}, "Apps", "List", "Update Ledger",
                                      "Open Ledger"},
                                     "Reload account, products and fleet status"},
                      StripTurnNames{{{"ko", "계정", "이메일", "비밀번호"}, "앱", "목록", "Ledger 업데이트", "Ledger 열기"},
                                     "계정, 제품, 함대 상태 다시 불러오기"}),
    [](const ::testing::TestParamInfo<StripTurnNames>& info) {
        return std::string(info.param.actions.signIn.language);
    });

namespace {

/// The window's language and size, and what its controls are called in that language.
struct SignInLayout {
    SignInNames signIn;
    int width;
    int height;
    const char* apps;
    const char* signOut;
    const char* openSite;
    const char* host;
    const char* reload;
    const char* syncIssue;
    const char* tryAgain;
};

void PrintTo(const SignInLayout& layout, std::ostream* out)
{
    *out << layout.signIn.language << "_" << layout.width << "x" << layout.height;
}

constexpr std::chrono::milliseconds frameInterval{300};
constexpr std::chrono::milliseconds agreementSpan = 5 * frameInterval;

class PasswordSignInListenedToTest : public HubListenedToTest, public ::testing::WithParamInterface<SignInLayout> {
protected:
    /// The display, the listener, a keyring and the application in the layout's language
    /// and size, its frames drawn slowly: one thread draws, a frame at most every
    /// frameInterval, so the layout places what a change of state shows only well after
    /// the change's own events, as on a busy machine.
    void startSlowlyDrawn()
    {
        const SignInLayout& layout = GetParam();
        ASSERT_NO_FATAL_FAILURE(startForPasswordSignIn(
            layout.signIn.language,
            {{"QSG_RENDER_LOOP", "basic"}, {"QT_QPA_UPDATE_IDLE_TIME", std::to_string(frameInterval.count())}}));
        sizeWindow(layout.width, layout.height);
    }

    /// Signs in by e-mail and password, by keys, from the account pane.
    void signInByPassword()
    {
        ASSERT_NO_FATAL_FAILURE(typeSignIn(GetParam().signIn));
        press("Return");
    }

    /// Expects each of these controls heard, after the first `from` lines, where it is
    /// drawn, with a size: as a reader or magnifier that follows the events has them.
    void expectHeardWhereDrawn(std::size_t from, const std::vector<std::string>& names) const
    {
        const std::map<std::string, std::string> places = placesHeardAndDrawn(from, names);
        EXPECT_EQ(places.size(), names.size()) << "heard: " << ::testing::PrintToString(placesHeard(from, names))
                                               << "\nreported: " << ::testing::PrintToString(placesOf(names)) << "\n"
                                               << placesHeardText() << log();
        for (const auto& [name, place] : places) {
            int x = 0;
            int y = 0;
            int width = 0;
            int height = 0;
            std::istringstream(place) >> x >> y >> width >> height;
            EXPECT_TRUE(width > 0 && height > 0) << name << " @ " << place;
        }
    }

    /// Waits until the place last heard of each control and the place the application
    /// reports for it agree, and go on agreeing over several of the window's frames: a
    /// place told before the layout placed the control agrees only until the next frame.
    /// Returns the places found, empty when they never settled.
    [[nodiscard]] std::map<std::string, std::string> placesHeardAndDrawn(std::size_t from,
                                                                         const std::vector<std::string>& names) const
    {
        std::map<std::string, std::string> agreed;
        std::optional<std::chrono::steady_clock::time_point> agreeingSince;
        const bool settled = QmlHarness::waitFor(
            [&] {
                const std::map<std::string, std::string> heardPlaces = placesHeard(from, names);
                const std::map<std::string, std::string> drawn = placesOf(names);
                if (drawn.size() != names.size() || heardPlaces != drawn) {
                    agreeingSince.reset();
                    agreed.clear();
                    return m_ended.load();
                }
                if (drawn != agreed) {
                    agreed = drawn;
                    agreeingSince = std::chrono::steady_clock::now();
                }
                return m_ended || std::chrono::steady_clock::now() - *agreeingSince >= agreementSpan;
            },
            stepMilliseconds);
        return settled && !m_ended ? agreed : std::map<std::string, std::string>{};
    }

    /// The last place heard with a focus, showing or move event of each control after the
    /// first `from` lines: where a reader or magnifier that follows the events has them.
    [[nodiscard]] std::map<std::string, std::string> placesHeard(std::size_t from,
                                                                 const std::vector<std::string>& names) const
    {
        std::map<std::string, std::string> places;
        const std::vector<Heard> lines = heard();
        for (std::size_t at = from; at < lines.size(); ++at) {
            if (!lines[at].place.empty() && std::find(names.begin(), names.end(), lines[at].name) != names.end()) {
                places[lines[at].name] = lines[at].place;
            }
        }
        return places;
    }

    /// Every place heard, one event a line, for a failure's message.
    [[nodiscard]] std::string placesHeardText() const
    {
        std::string text;
        for (const Heard& line : heard()) {
            if (!line.place.empty()) {
                text += line.type + " " + line.name + " @ " + line.place + "\n";
            }
        }
        return text;
    }
};

}  // namespace

// A sign-in by e-mail and password, by keys, with a listener following the events: the
// controls the signed-in pane shows (Sign out, Open the store site, the Host row) are
// heard where they are drawn, without leaving and entering the pane again, and the
// keyboard goes to one of them, heard there too.
TEST_P(PasswordSignInListenedToTest, ShownControlsAreHeardWhereTheyAreDrawn)
{
    const SignInLayout& layout = GetParam();
    startSlowlyDrawn();
    if (HasFatalFailure()) {
        return;
    }
    const std::size_t signIn = heard().size();
    signInByPassword();
    if (HasFatalFailure()) {
        return;
    }
    expectHeardWhereDrawn(signIn, {layout.signOut, layout.openSite, layout.host});
    std::vector<Heard> focused;
    const std::vector<Heard> lines = heard();
    std::copy_if(lines.begin() + static_cast<std::ptrdiff_t>(signIn), lines.end(), std::back_inserter(focused), focus);
    ASSERT_FALSE(focused.empty());
    EXPECT_EQ(focused.back().name, layout.openSite);
    EXPECT_NE(focused.back().place, "") << "the focus is heard with no place";
    quit();
}

// The account pane entered while signed in, so the sync issue and the signed-out forms
// are made hidden and stay hidden a while; a listener that asks what an object is at the
// first event it hears of it finds them where they are drawn once a failed sync and a
// sign-out show them.
TEST_P(PasswordSignInListenedToTest, ControlsMadeHiddenAreHeardWhereTheyAreDrawnOnceShown)
{
    const SignInLayout& layout = GetParam();
    startSlowlyDrawn();
    if (HasFatalFailure()) {
        return;
    }
    signInByPassword();
    if (HasFatalFailure()) {
        return;
    }
    ASSERT_TRUE(hears(0, "object:state-changed:focused", "1", layout.openSite)) << log();
    // The account pane is made anew on the way back.
    pressControl(layout.apps);
    pressControl(layout.signIn.account);
    tabTo(layout.reload);
    if (HasFatalFailure()) {
        return;
    }
    m_store.reply("GET", "/api/library", TestSupport::ScriptedReply{.status = 500, .body = "{}"});
    std::size_t from = heard().size();
    press("space");
    expectHeardWhereDrawn(from, {layout.syncIssue, layout.tryAgain});

    tabTo(layout.signOut);
    if (HasFatalFailure()) {
        return;
    }
    from = heard().size();
    press("space");
    expectHeardWhereDrawn(from, {layout.signIn.email, layout.signIn.password});
    quit();
}

// A reader that reviews the screen and keeps what it learns of each object, as a reader
// keeps what interfaces an object has: it walks the account pane while Sign out, the sync
// issue and the sign-in forms are each not shown, and then each is shown by a sign-in, a
// failed sync and a sign-out. Each of their controls the keyboard is put on is heard with
// its place.
TEST_P(PasswordSignInListenedToTest, ControlsReviewedBeforeTheyAreShownAreHeardWithTheirPlace)
{
    const SignInLayout& layout = GetParam();
    m_listenerReviews = true;
    startSlowlyDrawn();
    ASSERT_NO_FATAL_FAILURE(typeSignIn(layout.signIn));
    struct Turn {
        const char* name;
        std::function<void()> act;
        std::string control;
    };
    const std::vector<Turn> turns{
        {"sign-in", [&] { press("Return"); }, layout.signOut},
        {"failed sync",
         [&] {
             tabTo(layout.reload);
             m_store.reply("GET", "/api/library", TestSupport::ScriptedReply{.status = 500, .body = "{}"});
             press("space");
         },
         layout.tryAgain},
        {"sign-out",
         [&] {
             tabTo(layout.signOut);
             press("space");
         },
         layout.signIn.email},
    };
    for (const Turn& turn : turns) {
        SCOPED_TRACE(turn.name);
        reviewScreen();
        turn.act();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(QmlHarness::waitFor([&] { return m_ended || placesOf({turn.control}).size() == 1; },
                                        stepMilliseconds))
            << turn.control << " is never shown\n" << log();
        const std::size_t from = heard().size();
        tabTo(turn.control);
        ASSERT_FALSE(HasFatalFailure());
        std::vector<Heard> focused;
        const std::vector<Heard> lines = heard();
        std::copy_if(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end(), std::back_inserter(focused),
                     focus);
        ASSERT_FALSE(focused.empty());
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        std::istringstream(focused.back().place) >> x >> y >> width >> height;
        EXPECT_TRUE(width > 0 && height > 0) << turn.control << " is heard at '" << focused.back().place << "'";
    }
    quit();
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PasswordSignInListenedToTest,
    ::testing::Values(SignInLayout{{"en", "Account", "Email", "Password"}, 720, 480, "Apps", "Sign out",
                                   "Open the store site", "Host", "Reload account, products and fleet status",
                                   "Could not load your products", "Try again"},
                      SignInLayout{{"en", "Account", "Email", "Password"}, 1280, 800, "Apps", "Sign out",
                                   "Open the store site", "Host", "Reload account, products and fleet status",
                                   "Could not load your products", "Try again"},
                      SignInLayout{{"ko", "계정", "이메일", "비밀번호"}, 720, 480, "앱", "로그아웃", "스토어 사이트 열기",
                                   "호스트", "계정, 제품, 함대 상태 다시 불러오기", "제품 목록을 불러오지 못했습니다",
                                   "다시 시도"},
                      SignInLayout{{"ko", "계정", "이메일", "비밀번호"}, 1280, 800, "앱", "로그아웃", "스토어 사이트 열기",
                                   "호스트", "계정, 제품, 함대 상태 다시 불러오기", "제품 목록을 불러오지 못했습니다",
                                   "다시 시도"}),
    [](const ::testing::TestParamInfo<SignInLayout>& info) {
        return std::string(info.param.signIn.language) + "_" + std::to_string(info.param.width) + "x"
               + std::to_string(info.param.height);
    });

namespace {

/// The display has no window manager, as on CI: no window is made active but by the
/// application itself, and the pointer stays where the test puts it.
class WithoutWindowManagerTest : public ListeningFixture {};

}  // namespace

// Settings opened by its keys is the active window with the keyboard on its first
// control, and once it closes the hub is active again and takes the next key.
TEST_F(WithoutWindowManagerTest, SettingsIsActiveWhileShownAndHandsTheHubBack)
{
    start();
    if (HasFatalFailure()) {
        return;
    }
    std::size_t from = heard().size();
    press("ctrl+comma");
    ASSERT_TRUE(hears(from, "window:activate", "0", "Settings")) << log();
    EXPECT_TRUE(QmlHarness::waitFor([&] { return lastFocused() == "Language"; })) << lastFocused();

    from = heard().size();
    press("Escape");
    waitWindowGone("Settings");
    ASSERT_TRUE(hears(from, "window:activate", "0", "Dorvale")) << log();
    tabTo("Account");
    if (HasFatalFailure()) {
        return;
    }
    quit();
}

// The application menu opens at every press of its title, Space or Return, four in a
// row, while the pointer rests on the title; Escape closes it with the keyboard back on
// the title.
TEST_F(WithoutWindowManagerTest, TheApplicationMenuOpensAtEveryPress)
{
    start();
    if (HasFatalFailure()) {
        return;
    }
    tabTo("Dorvale");
    if (HasFatalFailure()) {
        return;
    }
    std::string window;
    ASSERT_TRUE(xdotool({"search", "--onlyvisible", "--name", "^Dorvale$"}, &window));
    window = window.substr(0, window.find('\n'));
    ASSERT_TRUE(xdotool({"mousemove", "--window", window, "20", "12"}));
    int number = 0;
    for (const char* key : {"space", "Return", "space", "Return"}) {
        SCOPED_TRACE(std::to_string(++number) + " " + key);
        const std::size_t opened = menusShown();
        press(key);
        ASSERT_TRUE(QmlHarness::waitFor([&] { return m_ended || menusShown() > opened; }, stepMilliseconds / 4))
            << "the menu did not open";
        // Closed, the menu gives the keyboard back to its title.
        const std::size_t from = heard().size();
        press("Escape");
        const auto onTitle = [&] {
            const std::vector<Heard> lines = heard();
            for (std::size_t at = from; at < lines.size(); ++at) {
                if (focus(lines[at]) && lines[at].name == "Dorvale") {
                    return true;
                }
            }
            return false;
        };
        ASSERT_TRUE(QmlHarness::waitFor([&] { return m_ended || onTitle(); }, stepMilliseconds / 4))
            << "the keyboard is not on the title: " << lastFocused();
    }
    quit();
}

namespace {

/// The window's language, what its menu's last entry is called in it, and the title of
/// Settings when Settings is opened and closed before the clicks (empty when it is not).
struct MenuClicks {
    const char* language;
    const char* quit;
    const char* settingsFirst;
};

void PrintTo(const MenuClicks& clicks, std::ostream* out)
{
    *out << clicks.language << (*clicks.settingsFirst != '\0' ? " after Settings" : "");
}

/// No window manager, as above; the window in the case's language.
class ApplicationMenuClicksTest : public ListeningFixture, public ::testing::WithParamInterface<MenuClicks> {
protected:
    ApplicationMenuClicksTest()
    {
        PlatformKit::UserDefaults(PlatformKit::UserDefaults::standardDomain, m_home.file("Library/Preferences"))
            .set("app.language", GetParam().language);
    }
};

}  // namespace

// The application menu's title clicked four times with the real pointer, the menu closed
// in between by Escape while the pointer rests on the title or by a click elsewhere in the
// window: each click opens the menu.
TEST_P(ApplicationMenuClicksTest, EveryClickOnTheTitleOpensTheMenu)
{
    const MenuClicks& clicks = GetParam();
    start();
    if (HasFatalFailure()) {
        return;
    }
    if (*clicks.settingsFirst != '\0') {
        std::size_t from = heard().size();
        press("ctrl+comma");
        ASSERT_TRUE(hears(from, "window:activate", "0", clicks.settingsFirst)) << log();
        from = heard().size();
        press("Escape");
        waitWindowGone(clicks.settingsFirst);
        ASSERT_TRUE(hears(from, "window:activate", "0", "Dorvale")) << log();
    }
    std::string window;
    ASSERT_TRUE(xdotool({"search", "--onlyvisible", "--name", "^Dorvale$"}, &window));
    window = window.substr(0, window.find('\n'));
    const auto click = [&](const char* x, const char* y) {
        ASSERT_TRUE(xdotool({"mousemove", "--window", window, x, y, "click", "1"})) << x << "," << y;
    };
    // Opened as a reader is told (a menu heard shown); closed once its entries are no
    // longer on the screen.
    const auto menuOnScreen = [&] { return placesOf({clicks.quit}).contains(clicks.quit); };
    // Elsewhere: the empty middle of the toolbar under the menu bar, right of the menu.
    const std::pair<const char*, std::function<void()>> closings[] = {{"Escape", [&] { press("Escape"); }},
                                                                      {"a click elsewhere", [&] { click("430", "39"); }}};
    std::string before = "none";
    for (int number = 0; number < 4; ++number) {
        const auto& [closedBy, closeMenu] = closings[number % 2];
        SCOPED_TRACE("click " + std::to_string(number + 1) + ", the menu last closed by " + before);
        before = closedBy;
        const std::size_t opened = menusShown();
        click("20", "12");
        ASSERT_TRUE(QmlHarness::waitFor([&] { return m_ended || (menusShown() > opened && menuOnScreen()); },
                                        stepMilliseconds))
            << "the menu did not open";
        ASSERT_FALSE(m_ended) << log();
        closeMenu();
        ASSERT_TRUE(QmlHarness::waitFor([&] { return m_ended || !menuOnScreen(); }, stepMilliseconds))
            << "the menu did not close";
        ASSERT_FALSE(m_ended) << log();
    }
    quit();
}

INSTANTIATE_TEST_SUITE_P(Languages, ApplicationMenuClicksTest,
                         ::testing::Values(MenuClicks{"en", "Quit Dorvale", ""}, MenuClicks{"ko", "Dorvale 종료", ""},
                                           MenuClicks{"en", "Quit Dorvale", "Settings"},
                                           MenuClicks{"ko", "Dorvale 종료", "설정"}),
                         [](const ::testing::TestParamInfo<MenuClicks>& info) {
                             return std::string(info.param.language)
                                    + (*info.param.settingsFirst != '\0' ? "_afterSettings" : "");
                         });


namespace {

/// How many of the lines are `line`, and all of them apart by " | ", for a message.
[[nodiscard]] std::size_t countOf(const std::vector<std::string>& lines, const std::string& line)
{
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

[[nodiscard]] std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& each : lines) {
        text += each + " | ";
    }
    return text;
}

}  // namespace

// Twelve wheel clicks down over the signed-out account pane at 720×480 and twelve back up:
// every control of the pane is drawn somewhere new at every frame, and a listener that
// asks each event's object at once is told a few things, not each control's place per
// frame (thousands of events it would need seconds to drain).
TEST_F(HubListenedToTest, ScrollingAPaneSendsNoFlood)
{
    ASSERT_NO_FATAL_FAILURE(startForPasswordSignIn("en"));
    ASSERT_NO_FATAL_FAILURE(sizeWindow(720, 480));
    pressControl("Account");
    tabTo("Email");
    if (HasFatalFailure()) {
        return;
    }
    const auto emailPlace = [&] {
        const std::map<std::string, std::string> places = placesOf({"Email"});
        return places.contains("Email") ? places.at("Email") : std::string();
    };
    const auto heightOnScreen = [](const std::string& place) {
        int x = 0;
        int y = 0;
        std::istringstream(place) >> x >> y;
        return y;
    };
    // Where the field is once the pane is still: the same place asked twice.
    const auto settledPlace = [&] {
        std::string place;
        EXPECT_TRUE(QmlHarness::waitFor(
            [&] {
                const std::string before = std::exchange(place, emailPlace());
                return !place.empty() && place == before;
            },
            stepMilliseconds));
        return place;
    };
    const std::string focused = settledPlace();
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::istringstream(focused) >> x >> y >> width >> height;
    ASSERT_TRUE(xdotool({"mousemove", std::to_string(x + width / 2), std::to_string(y + height / 2)}));

    const std::size_t from = heard().size();
    ASSERT_TRUE(xdotool({"click", "--repeat", "12", "--delay", "40", "5"}));
    ASSERT_LT(heightOnScreen(settledPlace()), y) << "the pane never scrolled";
    ASSERT_TRUE(xdotool({"click", "--repeat", "12", "--delay", "40", "4"}));
    // The bridge sends in order: what the clicks told has all arrived before this focus.
    press("Tab");
    ASSERT_TRUE(QmlHarness::waitFor([&] { return m_ended || focusedSince(from); }, stepMilliseconds));
    const std::vector<Heard> lines = heard();
    std::map<std::string, int> byType;
    std::size_t told = 0;
    for (std::size_t at = from; at < lines.size() && !focus(lines[at]); ++at) {
        ++byType[lines[at].type];
        ++told;
    }
    EXPECT_LE(told, 48U) << ::testing::PrintToString(byType);
    quit();
}

namespace {

/// The window's language, the refusal of a support folder another user owns as the strip
/// says it around the folder's path, and two panes' names.
struct StartRefusal {
    const char* language;
    const char* before;
    const char* after;
    const char* account;
    const char* apps;
};

void PrintTo(const StartRefusal& refusal, std::ostream* out)
{
    *out << refusal.language;
}

class StartRefusalListenedToTest : public HubListenedToTest, public ::testing::WithParamInterface<StartRefusal> {};

}  // namespace

// A support folder another user owns, and a listener running before the window opens:
// the line the strip shows from the start is heard once, however many panes are shown
// by keys afterwards.
TEST_P(StartRefusalListenedToTest, TheLineShownFromTheStartIsHeardOnce)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a folder to another user";
    }
    const StartRefusal& refusal = GetParam();
    const std::string support = m_home.file("Library/Application Support/Varn");
    ASSERT_EQ(::chown(support.c_str(), 4242, 4242), 0);
    ASSERT_NO_FATAL_FAILURE(startForPasswordSignIn(refusal.language));
    pressControl(refusal.account);
    pressControl(refusal.apps);
    // Each focus heard comes after whatever the window told as it appeared.
    tabTo(refusal.account);
    if (HasFatalFailure()) {
        return;
    }
    const std::vector<std::string> told = namesSince(0, statusLine);
    EXPECT_EQ(countOf(told, refusal.before + support + refusal.after), 1U) << joined(told);
    quit();
}

INSTANTIATE_TEST_SUITE_P(Languages, StartRefusalListenedToTest,
                         ::testing::Values(StartRefusal{"en", "✗ Refusing ", ": another user owns it", "Account", "Apps"},
                                           StartRefusal{"ko", "✗ ", " 폴더를 거부합니다: 다른 사용자가 소유하고 있습니다",
                                                        "계정", "앱"}),
                         [](const ::testing::TestParamInfo<StartRefusal>& info) {
                             return std::string(info.param.language);
                         });

namespace {

/// The window's language and what is heard of an update turned away while another runs.
struct TurnedAwayNames {
    SignInNames signIn;
    const char* apps;
    /// The update that runs, and the other product's, by their buttons' names.
    const char* running;
    const char* other;
    /// What the strip says while the first runs, and when the other's press is turned away.
    const char* busyLine;
    const char* answer;
};

void PrintTo(const TurnedAwayNames& names, std::ostream* out)
{
    *out << names.signIn.language;
}

class TurnedAwayListenedToTest : public HubListenedToTest, public ::testing::WithParamInterface<TurnedAwayNames> {
protected:
    /// How many times the strip told `line` after the first `from` lines.
    [[nodiscard]] std::size_t stripTold(std::size_t from, const std::string& line) const
    {
        return countOf(namesSince(from, statusLine), line);
    }
};

}  // namespace

// While one product's update runs, held at its download, the other product's Update on its
// card is pressed by the pointer and then by keys: each press is answered on the strip with
// a line saying that it was not done, not the running line again, and the other update
// never runs.
TEST_P(TurnedAwayListenedToTest, AnotherProductsUpdateIsAnsweredOnTheStripWhileOneRuns)
{
    const TurnedAwayNames& names = GetParam();
    // The first update's download waits until the test lets it go, however slow the machine.
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    const auto letGo = [&] {
        if (released.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            release.set_value();
        }
    };
    const auto lettingGoAtTheEnd = qScopeGuard(letGo);
    const std::string bundle = PlatformKit::readFile(m_home.file("zips/1.zip")).value();
    m_store.handle("GET", "/api/products/1/bundle", [bundle, released](const TestSupport::RecordedRequest&) {
        released.wait();
        return TestSupport::ScriptedReply{.body = bundle, .contentType = "application/zip"};
    });
    ASSERT_NO_FATAL_FAILURE(startForPasswordSignIn(names.signIn.language));
    ASSERT_NO_FATAL_FAILURE(typeSignIn(names.signIn));
    step("sign-in", [&] { press("Return"); }, "✓ store products=2");
    pressControl(names.apps);
    tabTo(names.running);
    if (HasFatalFailure()) {
        return;
    }
    const std::size_t from = heard().size();
    press("space");
    ASSERT_TRUE(QmlHarness::waitFor([&] { return m_ended || stripTold(from, names.busyLine) > 0; }, stepMilliseconds))
        << joined(namesSince(from, statusLine)) << log();

    // By the pointer, in the middle of the other card's Update.
    const std::map<std::string, std::string> places = placesOf({names.other});
    ASSERT_TRUE(places.contains(names.other)) << "the other update is not shown";
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::istringstream(places.at(names.other)) >> x >> y >> width >> height;
    ASSERT_TRUE(xdotool({"mousemove", std::to_string(x + width / 2), std::to_string(y + height / 2), "click", "1"}));
    EXPECT_TRUE(QmlHarness::waitFor([&] { return m_ended || stripTold(from, names.answer) >= 1; }, stepMilliseconds))
        << "the pointer's press went unanswered: " << joined(namesSince(from, statusLine));
    // By keys, on the same button.
    if (lastFocused() != names.other) {
        tabTo(names.other);
    }
    if (HasFatalFailure()) {
        return;
    }
    press("space");
    EXPECT_TRUE(QmlHarness::waitFor([&] { return m_ended || stripTold(from, names.answer) >= 2; }, stepMilliseconds))
        << "the keys' press went unanswered: " << joined(namesSince(from, statusLine));
    EXPECT_EQ(stripTold(from, names.busyLine), 1U) << "a press answered with the running line";

    letGo();
    ASSERT_TRUE(QmlHarness::waitFor(
        [&] { return m_ended || stripTold(from, "✓ update product 1") > 0; }, stepMilliseconds))
        << joined(namesSince(from, statusLine)) << log();
    EXPECT_TRUE(m_store.requests("/api/products/2/bundle").empty()) << "a turned-away update ran";
    quit();
}

INSTANTIATE_TEST_SUITE_P(
    Languages, TurnedAwayListenedToTest,
    ::testing::Values(TurnedAwayNames{{"en", "Account", "Email", "Password"}, "Apps", "Update Ledger", "Update Quill",
                                      "Updating Ledger…", "Not done while this runs: Updating Ledger…"},
                      TurnedAwayNames{{"ko", "계정", "이메일", "비밀번호"}, "앱", "Ledger 업데이트", "Quill 업데이트",
                                      "Ledger 업데이트 중…", "실행하지 않았습니다. 진행 중인 작업: Ledger 업데이트 중…"}),
    [](const ::testing::TestParamInfo<TurnedAwayNames>& info) { return std::string(info.param.signIn.language); });

namespace {

/// The window sized by a drag of its edge, in the layout's language, from its size on.
class WindowEdgeDragListenedToTest : public PasswordSignInListenedToTest {};

}  // namespace

// The signed-out account pane, all of it in sight, its window's right edge dragged in by
// sixty steps as a pointer drags it: its controls are heard where they are drawn once the
// drag ends, each told a few times at most, not once per step.
TEST_P(WindowEdgeDragListenedToTest, ThePanesPlacesAreToldOnceTheLayoutHoldsStill)
{
    const SignInLayout& layout = GetParam();
    ASSERT_NO_FATAL_FAILURE(startForPasswordSignIn(layout.signIn.language));
    ASSERT_NO_FATAL_FAILURE(sizeWindow(layout.width, layout.height));
    pressControl(layout.signIn.account);
    tabTo(layout.signIn.email);
    if (HasFatalFailure()) {
        return;
    }
    const std::vector<std::string> names{layout.signIn.email, layout.signIn.password};
    ASSERT_EQ(placesHeardAndDrawn(0, names).size(), names.size()) << placesHeardText();

    std::string window;
    ASSERT_TRUE(xdotool({"search", "--onlyvisible", "--name", "^Dorvale$"}, &window));
    window = window.substr(0, window.find('\n'));
    constexpr int steps = 60;
    std::vector<std::string> drag;
    for (int step = 1; step <= steps; ++step) {
        if (step > 1) {
            drag.insert(drag.end(), {"sleep", "0.02"});
        }
        drag.insert(drag.end(),
                    {"windowsize", window, std::to_string(layout.width - 4 * step), std::to_string(layout.height)});
    }
    const std::size_t from = heard().size();
    ASSERT_TRUE(xdotool(drag));
    expectHeardWhereDrawn(from, names);

    std::map<std::string, std::size_t> told;
    const std::vector<Heard> lines = heard();
    for (std::size_t at = from; at < lines.size(); ++at) {
        if (lines[at].type == "object:state-changed:showing" && lines[at].detail == "1" && !lines[at].name.empty()) {
            ++told[lines[at].name];
        }
    }
    for (const std::string& name : names) {
        EXPECT_GE(told[name], 1U) << name << " never told";
    }
    // A control and its label may share a name: twice each, and one more round for a
    // machine that stalled mid-drag.
    for (const auto& [name, times] : told) {
        EXPECT_LE(times, 4U) << name << " told at " << times << " of " << steps << " steps";
    }
    quit();
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, WindowEdgeDragListenedToTest,
    ::testing::Values(SignInLayout{{"en", "Account", "Email", "Password"}, 1280, 800, "Apps", "Sign out",
                                   "Open the store site", "Host", "Reload account, products and fleet status",
                                   "Could not load your products", "Try again"}),
    [](const ::testing::TestParamInfo<SignInLayout>& info) {
        return std::string(info.param.signIn.language) + "_" + std::to_string(info.param.width) + "x"
               + std::to_string(info.param.height);
    });
