#pragma once

#include "Dorvale/AppLocalization.h"

#include "DorvaleCore/ShipQueuePeek.h"
#include "LocalizationKit/Bundle.h"

#include "PlatformKit/UserDefaults.h"

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Dorvale {

/// What the model is built on; tests give temporary folders.
struct AppModelSetup {
    std::string home;                             ///< the user's home folder
    std::string applicationRoot = "/Applications";  ///< where installed applications live
    /// The bundle that holds the texts; absent: the one the application bundle carries.
    std::optional<LocalizationKit::Bundle> localizationBundle{};
};

/// The one object the windows see: the state they show and the user's actions. Lives on
/// the GUI thread; every service call runs on the model's worker threads and its result
/// is applied back on the GUI thread, so a window never waits for the disk, a tool or
/// the network.
class AppModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    Q_PROPERTY(QString busyMessage READ busyMessage NOTIFY busyMessageChanged)
    Q_PROPERTY(QString lastActionLog READ lastActionLog WRITE setLastActionLog NOTIFY lastActionLogChanged)
    Q_PROPERTY(QString language READ language NOTIFY languageChanged)
    /// The build tool's ship queue: pending, running, failed.
    Q_PROPERTY(QVariantMap shipQueuePile READ shipQueuePile NOTIFY shipQueuePileChanged)

public:
    /// Runs on a worker; answers the step that applies its results on the GUI thread.
    /// A throw ends the operation with "✗ <what()>".
    using Operation = std::function<std::function<void()>()>;

    explicit AppModel(AppModelSetup setup, QObject* parent = nullptr);
    ~AppModel() override;

    [[nodiscard]] const AppModelSetup& setup() const { return m_setup; }
    [[nodiscard]] AppLocalization& loc() { return *m_loc; }
    [[nodiscard]] PlatformKit::UserDefaults& userDefaults() { return m_defaults; }

    [[nodiscard]] bool isBusy() const { return m_isBusy; }
    [[nodiscard]] QString busyMessage() const { return m_busyMessage; }
    [[nodiscard]] QString lastActionLog() const { return m_lastActionLog; }
    /// Notifies only when the text changes.
    void setLastActionLog(const QString& line);
    [[nodiscard]] QString language() const { return m_loc->language(); }
    [[nodiscard]] QVariantMap shipQueuePile() const;
    [[nodiscard]] const DorvaleCore::ShipQueuePeek& shipQueue() const { return m_shipQueuePile; }

    /// The text of the key in the chosen language, each two-character "\n" made a line
    /// break. `language` is not read: passing the model's language makes a QML binding
    /// look the text up again when the language changes.
    Q_INVOKABLE QString text(const QString& key, const QString& language = {}) const;
    /// Changes the language (see AppLocalization::setLanguage).
    Q_INVOKABLE bool setLanguage(const QString& raw) { return m_loc->setLanguage(raw); }

    /// Reloads what the windows show; not behind the busy gate.
    Q_INVOKABLE void refresh();

    /// Runs the operation behind the busy gate: dropped silently while another gated one
    /// runs; else busy with `message` until the operation's result has been applied.
    void runBusy(const QString& message, Operation operation);
    /// Runs `work` on a worker and `apply` with its result on the GUI thread, ungated.
    template <typename Work, typename Apply>
    void runInBackground(Work work, Apply apply);

    /// Window commands of the application menu; the application shell carries them out.
    Q_INVOKABLE void newWindow() { Q_EMIT newWindowRequested(); }
    Q_INVOKABLE void openSettings() { Q_EMIT settingsRequested(); }
    Q_INVOKABLE void quit() { Q_EMIT quitRequested(); }

    /// Waits until every worker task has ended (queued results still need the event loop).
    void waitForWorkers();

Q_SIGNALS:
    void isBusyChanged();
    void busyMessageChanged();
    void lastActionLogChanged();
    void languageChanged();
    void shipQueuePileChanged();
    void newWindowRequested();
    void settingsRequested();
    void quitRequested();
    /// A refresh has applied all its results.
    void refreshed();

private:
    void setBusy(bool busy, const QString& message);
    /// Queues `step` on the GUI thread.
    void post(std::function<void()> step);
    void startWorker(std::function<void()> job);

    AppModelSetup m_setup;
    PlatformKit::UserDefaults m_defaults;
    std::unique_ptr<AppLocalization> m_loc;

    bool m_isBusy = false;
    QString m_busyMessage;
    QString m_lastActionLog;
    DorvaleCore::ShipQueuePeek m_shipQueuePile;

    // Last member: destroyed first, it waits for running jobs while the rest still lives.
    QThreadPool m_workers;
};

template <typename Work, typename Apply>
void AppModel::runInBackground(Work work, Apply apply)
{
    startWorker([this, work = std::move(work), apply = std::move(apply)]() mutable {
        auto result = work();
        post([apply = std::move(apply), result = std::move(result)]() mutable { apply(std::move(result)); });
    });
}

}  // namespace Dorvale
