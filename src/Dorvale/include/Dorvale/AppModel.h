#pragma once

#include "Dorvale/AppLocalization.h"

#include "DorvaleCore/DorvaleService.h"
#include "DorvaleCore/PreShipValidationReport.h"
#include "DorvaleCore/ShipQueuePeek.h"
#include "DorvaleCore/SoftwareProductRow.h"
#include "DorvaleCore/VarnAccountStatus.h"
#include "DorvaleCore/VarnLibraryStatus.h"
#include "KeychainKit/KeychainBackend.h"
#include "LocalizationKit/Bundle.h"

#include "PlatformKit/Workspace.h"

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Dorvale {

/// What the model is built on; tests give temporary folders and in-memory seams.
struct AppModelSetup {
    std::string home;                               ///< the user's home folder
    std::string applicationRoot = "/Applications";  ///< where installed applications live
    /// The bundle that holds the texts; absent: the one the application bundle carries.
    std::optional<LocalizationKit::Bundle> localizationBundle{};
    KeychainKit::KeychainBackend* keychain = nullptr;  ///< absent: the Secret Service
    PlatformKit::Workspace* workspace = nullptr;       ///< absent: the desktop's
};

/// The one object the windows see: the state they show and the user's actions. Lives on
/// the GUI thread; every service call runs on the model's worker threads and its result
/// is applied back on the GUI thread, so a window never waits for the disk, a tool or
/// the network. Members with equality notify only on a change.
class AppModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    Q_PROPERTY(QString busyMessage READ busyMessage NOTIFY busyMessageChanged)
    Q_PROPERTY(QString lastActionLog READ lastActionLog WRITE setLastActionLog NOTIFY lastActionLogChanged)
    Q_PROPERTY(QString language READ language NOTIFY languageChanged)
    /// The build tool's ship queue: pending, running, failed.
    Q_PROPERTY(QVariantMap shipQueuePile READ shipQueuePile NOTIFY shipQueuePileChanged)
    /// session ("signedIn", "signedOut", "unknown"), accountLabel, planLabel, signInURL;
    /// null before the first refresh.
    Q_PROPERTY(QVariant account READ accountValue NOTIFY accountChanged)
    /// The store products: productId, name, summary, status, runtime, bundleAvailable.
    Q_PROPERTY(QVariantList softwareProducts READ softwareProductsValue NOTIFY softwareProductsChanged)
    /// The last product-list failure; null when there is none.
    Q_PROPERTY(QVariant softwareError READ softwareErrorValue NOTIFY softwareErrorChanged)
    /// appCount, installedCount, versionUpdateCount, sourceStaleCount; null before a refresh.
    Q_PROPERTY(QVariant library READ libraryValue NOTIFY libraryChanged)
    Q_PROPERTY(QString monorepoRootPath READ monorepoRootPath NOTIFY monorepoRootPathChanged)
    Q_PROPERTY(int storeUpdateCount READ storeUpdateCount NOTIFY softwareProductsChanged)
    Q_PROPERTY(bool showDeveloperTools READ showDeveloperTools WRITE setShowDeveloperTools NOTIFY showDeveloperToolsChanged)
    /// isBusy, and with a report: canShip, ok.
    Q_PROPERTY(QVariantMap preShipState READ preShipStateValue NOTIFY preShipStateChanged)

public:
    /// Runs on a worker; answers the step that applies its results on the GUI thread.
    /// A throw ends the operation with "✗ <what()>".
    using Operation = std::function<std::function<void()>()>;

    /// Builds the facade on the home folder and reads the ship queue and the developer
    /// preference; touches neither the network nor a program.
    explicit AppModel(AppModelSetup setup, QObject* parent = nullptr);
    ~AppModel() override;

    [[nodiscard]] const AppModelSetup& setup() const { return m_setup; }
    [[nodiscard]] DorvaleCore::DorvaleService& service() { return *m_service; }
    [[nodiscard]] AppLocalization& loc() { return *m_loc; }

    [[nodiscard]] bool isBusy() const { return m_isBusy; }
    [[nodiscard]] QString busyMessage() const { return m_busyMessage; }
    [[nodiscard]] QString lastActionLog() const { return m_lastActionLog; }
    void setLastActionLog(const QString& line);
    [[nodiscard]] QString language() const { return m_loc->language(); }
    [[nodiscard]] QVariantMap shipQueuePile() const;
    [[nodiscard]] const DorvaleCore::ShipQueuePeek& shipQueue() const { return m_shipQueuePile; }
    [[nodiscard]] const std::optional<DorvaleCore::VarnAccountStatus>& account() const { return m_account; }
    [[nodiscard]] const std::vector<DorvaleCore::SoftwareProductRow>& softwareProducts() const { return m_softwareProducts; }
    [[nodiscard]] const std::optional<std::string>& softwareError() const { return m_softwareError; }
    [[nodiscard]] const std::optional<DorvaleCore::VarnLibraryStatus>& library() const { return m_library; }
    [[nodiscard]] QString monorepoRootPath() const { return m_monorepoRootPath; }
    /// Rows whose status is exactly "updateAvailable".
    [[nodiscard]] int storeUpdateCount() const;
    /// The developer switch of the environment (VARN_DEV) and the stored preference.
    [[nodiscard]] bool showDeveloperTools() const;
    /// Stores the preference (the user default too, on every call), whatever the switch says.
    void setShowDeveloperTools(bool enabled);
    [[nodiscard]] const std::optional<DorvaleCore::PreShipValidationReport>& preShipReport() const { return m_preShipReport; }
    [[nodiscard]] bool isPreShipBusy() const { return m_preShipBusy; }

    /// The text of the key in the chosen language, each two-character "\n" made a line
    /// break. `language` is not read: passing the model's language makes a QML binding
    /// look the text up again when the language changes.
    Q_INVOKABLE QString text(const QString& key, const QString& language = {}) const;
    /// Changes the language (see AppLocalization::setLanguage).
    Q_INVOKABLE bool setLanguage(const QString& raw) { return m_loc->setLanguage(raw); }

    /// Status, ship queue, monorepo root, the products when signed in, then the state
    /// mirror publication; in developer mode a validation is started last. Not gated;
    /// `refreshed` follows when all of it has been applied.
    Q_INVOKABLE void refresh();
    /// Reloads the store products; a failure lands in softwareError and the log line.
    Q_INVOKABLE void refreshSoftwareLibrary();
    /// Validates the developer tools unless a validation runs already; not gated.
    Q_INVOKABLE void runPreShipValidation();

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

    // Settings window members (src/AppModelSettings.cpp).
    /// The localization object for views that look texts up themselves (AppLocalization).
    Q_PROPERTY(QObject* loc READ locObject CONSTANT)
    [[nodiscard]] QObject* locObject() { return m_loc.get(); }
    /// Remembers the monorepo root (the facade trims it), shows the path as given,
    /// refreshes, then logs "✓ monorepo root → <path as given>". Not gated.
    Q_INVOKABLE void applyMonorepoRoot(const QString& path);
    /// Hands a URL to the workspace on a worker; a failure lands in the log line.
    Q_INVOKABLE void openExternalURL(const QString& url);

Q_SIGNALS:
    void isBusyChanged();
    void busyMessageChanged();
    void lastActionLogChanged();
    void languageChanged();
    void shipQueuePileChanged();
    void accountChanged();
    void softwareProductsChanged();
    void softwareErrorChanged();
    void libraryChanged();
    void monorepoRootPathChanged();
    void showDeveloperToolsChanged();
    void preShipStateChanged();
    void newWindowRequested();
    void settingsRequested();
    void quitRequested();
    /// A refresh has applied all its results and published the state mirror.
    void refreshed();
    /// A product-list load ended; `applied` is false when a newer write had won.
    void softwareProductsLoaded(bool applied);

private:
    /// Every write of the product list takes a number when it starts; a result older than
    /// the last applied write is dropped, so a slow load cannot undo a later sign-out.
    [[nodiscard]] std::uint64_t takeProductTicket() { return ++m_productTickets; }
    [[nodiscard]] bool applyProductTicket(std::uint64_t ticket);
    void loadProducts(std::function<void()> then);

    [[nodiscard]] QVariant accountValue() const;
    [[nodiscard]] QVariantList softwareProductsValue() const;
    [[nodiscard]] QVariant softwareErrorValue() const;
    [[nodiscard]] QVariant libraryValue() const;
    [[nodiscard]] QVariantMap preShipStateValue() const;

    void setAccount(std::optional<DorvaleCore::VarnAccountStatus> account);
    void setSoftwareProducts(std::vector<DorvaleCore::SoftwareProductRow> rows);
    void setSoftwareError(std::optional<std::string> error);
    void setLibrary(std::optional<DorvaleCore::VarnLibraryStatus> library);
    void setMonorepoRootPath(const QString& path);
    void setShipQueuePile(DorvaleCore::ShipQueuePeek pile);
    void setBusy(bool busy, const QString& message);
    /// Queues `step` on the GUI thread.
    void post(std::function<void()> step);
    void startWorker(std::function<void()> job);

    AppModelSetup m_setup;
    std::unique_ptr<DorvaleCore::DorvaleService> m_service;
    std::unique_ptr<AppLocalization> m_loc;

    std::optional<DorvaleCore::VarnAccountStatus> m_account;
    std::vector<DorvaleCore::SoftwareProductRow> m_softwareProducts;
    std::optional<std::string> m_softwareError;
    std::optional<DorvaleCore::VarnLibraryStatus> m_library;
    QString m_monorepoRootPath;
    DorvaleCore::ShipQueuePeek m_shipQueuePile;
    bool m_developerToolsPreference = false;
    std::optional<DorvaleCore::PreShipValidationReport> m_preShipReport;
    bool m_preShipBusy = false;
    std::uint64_t m_productTickets = 0;
    std::uint64_t m_lastAppliedProductTicket = 0;

    bool m_isBusy = false;
    QString m_busyMessage;
    QString m_lastActionLog;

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
