#pragma once

#include "Dorvale/AppModel.h"

#include "GuiFixture.h"

#include "LoopbackServer.h"

#include <QObject>
#include <QString>

#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

namespace DorvaleTest {

/// Every line the model writes to its action log, in order, with whether the gate was
/// still busy at that moment.
class LogRecorder final {
public:
    explicit LogRecorder(Dorvale::AppModel& model);
    ~LogRecorder();
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    struct Line {
        QString text;
        bool busy;
    };
    std::vector<Line> lines;

    [[nodiscard]] bool contains(const QString& text) const;

private:
    QMetaObject::Connection m_connection;
};

/// The model's world for its actions: the loopback store (VARN_BASE_URL), the fake vault
/// helper (VESSRA_CLI_PATH) that hands out "vault-secret" for the card "c1", and the
/// fake build tool `ordwin` in ~/.local/bin; both tools replay the files of one script
/// folder and log their arguments. PATH holds no tools.
class ActionsFixture : public GuiFixture {
public:
    /// Starts a gated action and waits until the gate has opened again and every worker
    /// has ended; false when the action did not take the gate or did not end in time.
    static bool runGated(Dorvale::AppModel& model, const std::function<void()>& action, int milliseconds = 30000);
    /// Refreshes and waits until everything of it has been applied.
    static bool refreshAndWait(Dorvale::AppModel& model);
    /// Lets queued results and the workers they start run out.
    static void settle(Dorvale::AppModel& model);
    /// Keeps the gate busy until the returned promise is fulfilled.
    [[nodiscard]] static std::promise<void> holdGate(Dorvale::AppModel& model);

protected:
    ActionsFixture();

    /// The store's catalogue: products 1…count.
    void serveCatalogue(int count);
    /// The account token in the in-memory keychain (signed in), or none.
    void keepToken(const std::optional<std::string>& token);
    [[nodiscard]] std::optional<std::string> keptToken();
    /// What the fake tools print and answer for a sub-command ("ship probitt-tarko").
    void scriptTool(const std::string& subcommand, const std::string& out, int code = 0, const std::string& err = {});
    /// The build tool's runs, each its arguments joined by blanks.
    [[nodiscard]] std::vector<std::string> buildToolRuns() const;

    TestSupport::LoopbackServer m_server;
    std::string m_scripts = m_home.file("tool-script");
    std::string m_ordwin = m_home.file(".local/bin/ordwin");
};

}  // namespace DorvaleTest
