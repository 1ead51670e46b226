#pragma once

#include "QtSupport/AppLocalization.h"
#include "Dorvale/HeroFetchQueue.h"
#include "Dorvale/HeroImageCache.h"
#include "Dorvale/ProductImageStore.h"

#include "DorvaleCore/DorvaleService.h"
#include "DorvaleCore/FennexHostOutdated.h"
#include "DorvaleCore/PreShipValidationReport.h"
#include "DorvaleCore/ShipQueuePeek.h"
#include "DorvaleCore/SoftwareProductDetail.h"
#include "DorvaleCore/SoftwareProductRow.h"
#include "DorvaleCore/VarnAccountStatus.h"
#include "DorvaleCore/VarnLibraryStatus.h"
#include "DorvaleCore/VarnRollbackVersion.h"
#include "Dorvale/LoginFormState.h"
#include "DorvaleViewRules/TextLookup.h"
#include "DorvaleViewRules/Updates.h"
#include "KeychainKit/KeychainBackend.h"
#include "LocalizationKit/Bundle.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Workspace.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <utility>
#include <variant>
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
    /// How long a developer tool may run before it is stopped: a check during a
    /// validation, and a ship (a whole build of the tool).
    double toolCheckSeconds = 60;
    double toolShipSeconds = 1200;
    /// Runs the developer tools; absent: the program's own runner, with the limits above,
    /// whose children are stopped when the model shuts down.
    DorvaleCore::DorvaleService::ProcessRunner processRunner{};
    /// Worker threads for jobs that may take minutes (gated actions, validations, scans)
    /// and for quick ones (refreshes, look-ups, opening pages); 0: one per processor.
    int longWorkerThreads = 0;
    int quickWorkerThreads = 0;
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
    /// The one line the status strip shows and is heard by: the busy text while the gate
    /// is closed, else the last logged line. Changes once for each new line shown.
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY statusLineChanged)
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
    // Hub window state (AppModelHubState.cpp).
    /// [{title, sections: [{id, title, icon}]}]: the store group, and the developer group
    /// with developer tools on.
    Q_PROPERTY(QVariantList hubSidebarGroups READ hubSidebarGroups NOTIFY hubStateChanged)
    /// Section id → badge text; a section without a badge is absent.
    Q_PROPERTY(QVariantMap hubBadges READ hubBadges NOTIFY hubStateChanged)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY accountChanged)
    /// The apps pane's body: block, blurb, and the sync issue's title, symbol, description.
    Q_PROPERTY(QVariantMap softwarePane READ softwarePane NOTIFY catalogueChanged)
    /// Bumped whenever what `softwareCatalog` answers can have changed.
    Q_PROPERTY(int catalogueRevision READ catalogueRevision NOTIFY catalogueChanged)

    // Store software actions: the products with an install or an update in flight.
    Q_PROPERTY(QVariantList installingProductIDs READ installingProductIDsValue NOTIFY productActionsChanged)
    Q_PROPERTY(QVariantList updatingProductIDs READ updatingProductIDsValue NOTIFY productActionsChanged)

    // Hero pictures: every write of the picture cache or of the loading set counts up the
    // revision, so a binding that reads it asks heroImageSize() and isHeroLoading() again.
    Q_PROPERTY(int heroRevision READ heroRevision NOTIFY heroStateChanged)
    Q_PROPERTY(QVariantList heroLoading READ heroLoadingValue NOTIFY heroStateChanged)
    // Account actions: the sign-in forms. Every write notifies, also of an unchanged text.
    Q_PROPERTY(QString emailField READ emailField WRITE setEmailField NOTIFY loginFormChanged)
    Q_PROPERTY(QString passwordField READ passwordField WRITE setPasswordField NOTIFY loginFormChanged)
    Q_PROPERTY(QString tokenField READ tokenField WRITE setTokenField NOTIFY loginFormChanged)
    Q_PROPERTY(QString vaultCardField READ vaultCardField WRITE setVaultCardField NOTIFY loginFormChanged)
    Q_PROPERTY(bool showVaultAdvanced READ showVaultAdvanced WRITE setShowVaultAdvanced NOTIFY loginFormChanged)

    // Fleet actions: what the fleet pane and the rollback sheet show. Null before the
    // first refresh; else summaryLine, repoRoot (null without a root), sourceStaleCount,
    // versionUpdateCount and apps, each with id, displayName, summary, installed,
    // installable, versionUpdate, sourceStale, and rollbackCandidates (version,
    // bundlePath, source) as last looked up off the GUI thread. Notifies on a change.
    Q_PROPERTY(QVariant fleet READ fleetValue NOTIFY fleetChanged)

    // Validation pane (AppModelValidationPane.cpp): body ("running", "report" or
    // "runButton"), validatesOnAppearance, recheckEnabled, and with a report canShip,
    // verdict, summaryLine, offersInstall and gates (key, title, tool, status, summary,
    // icon, color). Notifies with preShipState and with isBusy.
    Q_PROPERTY(QVariantMap validationPane READ validationPane NOTIFY validationPaneChanged)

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
    [[nodiscard]] QString statusLine() const { return m_statusLine; }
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
    /// Refresh as the window's button asks it: while a gated action runs it is not done,
    /// and the strip says so, as for any press the gate turns away.
    Q_INVOKABLE void pressRefresh();
    /// Reloads the store products; a failure lands in softwareError and the log line.
    Q_INVOKABLE void refreshSoftwareLibrary();
    /// Validates the developer tools unless a validation runs already; not gated.
    Q_INVOKABLE void runPreShipValidation();

    /// Runs the operation behind the busy gate: dropped silently while another gated one
    /// runs; else busy with `message` until the operation's result has been applied.
    void runBusy(const QString& message, Operation operation);
    /// Which workers run a job: long jobs never hold up quick ones.
    enum class Lane { quick, long_ };
    /// Runs `work` on a worker and `apply` with its result on the GUI thread, ungated.
    /// When `work` throws, its text becomes the log line ("✗ …") and `failed` runs in
    /// place of `apply`, so that what waits for the result is never left waiting.
    template <typename Work, typename Apply>
    void runInBackground(Work work, Apply apply, std::function<void()> failed = {}, Lane lane = Lane::quick);

    /// Window commands of the application menu; the application shell carries them out.
    Q_INVOKABLE void newWindow() { Q_EMIT newWindowRequested(); }
    Q_INVOKABLE void openSettings() { Q_EMIT settingsRequested(); }
    Q_INVOKABLE void quit() { Q_EMIT quitRequested(); }

    /// Waits until every worker task has ended (queued results still need the event loop).
    void waitForWorkers();
    /// Asks every running job to stop (network waits, installs and tool runs end early)
    /// and waits at most `limit` for the workers; false when one still runs, which the
    /// caller may then abandon by ending the process (every store is written atomically).
    [[nodiscard]] bool shutDown(std::chrono::milliseconds limit);
    /// The workers of each lane, for tests.
    [[nodiscard]] int workerThreads(Lane lane) const;

    // Hub window state (AppModelHubState.cpp).
    [[nodiscard]] QVariantList hubSidebarGroups() const;
    [[nodiscard]] QVariantMap hubBadges() const;
    [[nodiscard]] bool signedIn() const;
    [[nodiscard]] QVariantMap softwarePane() const;
    [[nodiscard]] int catalogueRevision() const { return m_catalogueRevision; }
    /// The section a window shows after developer tools changed (fleet and validation
    /// fall back to apps when they go off).
    Q_INVOKABLE QString sectionAfterDeveloperToolsChange(const QString& section) const;
    /// One pass over the products with a window's filters (search, installableOnly,
    /// consumerReadyOnly, installedOnly, updateOnly, runtime: a kind's raw value or
    /// empty): {rows, statistics, chips, actionTitles, emptyTitle, emptyDescription}. Each
    /// row carries its texts, chips and the names of the actions its card, list row and
    /// menu offer. Texts are looked up once per call, and the shelf
    /// policy is read once per call. `revision` only ties a QML binding to
    /// `catalogueRevision`.
    Q_INVOKABLE QVariantMap softwareCatalog(const QVariantMap& filter, int revision = 0) const;
    /// A product action's accessibility label ("details", "open", "update", "delete",
    /// "install") with the product's name; `language` ties a QML binding to it.
    Q_INVOKABLE QString productActionLabel(const QString& action, const QString& productName,
                                           const QString& language = {}) const;
    /// The runtime filter after a chip is pressed (raw values; empty: all kinds).
    Q_INVOKABLE QString runtimeAfterPressing(const QString& current, const QString& chip) const;
    /// {byteCount, loading} of the product's hero image: the bytes held (0: none) and
    /// whether a fetch runs while none is held. `revision` only ties a QML binding to
    /// `heroRevision`.
    Q_INVOKABLE QVariantMap heroInfo(qint64 productId, int revision = 0) const;
    /// How often the shelf policy file has been read for the catalogue.
    [[nodiscard]] int shelfPolicyReads() const { return m_shelfPolicyReads; }
    // ---- Store software actions and update-all ------------------------------------------
    // Each action returns at once; its work runs behind the busy gate as a task queued on
    // the GUI thread, so a refusal (the model is busy) comes after the call has returned.

    /// A product as the actions take it from QML: "productId" and "name" of a map as
    /// softwareProducts gives it.
    [[nodiscard]] static DorvaleCore::SoftwareProductRow productRow(const QVariantMap& product);
    /// A feed-updated application's finding as QML holds it, and back; the release's
    /// signature goes along, in memory only, so that the update can check the zip.
    [[nodiscard]] static QVariantMap fennexFindingValue(const DorvaleCore::FennexHostOutdated::Finding& finding);
    [[nodiscard]] static DorvaleCore::FennexHostOutdated::Finding fennexFinding(const QVariantMap& value);

    [[nodiscard]] const std::set<std::int64_t>& installingProductIDs() const { return m_installingProductIDs; }
    [[nodiscard]] const std::set<std::int64_t>& updatingProductIDs() const { return m_updatingProductIDs; }

    /// Marks the product as installing before returning; installs it from the store, reloads
    /// the products and logs "✓ install product <id>". The mark goes when the gate is left,
    /// also after a failure or a refusal.
    void installSoftware(const DorvaleCore::SoftwareProductRow& product);
    Q_INVOKABLE void installSoftware(const QVariantMap& product) { installSoftware(productRow(product)); }
    /// As installSoftware, marked as updating: "✓ update product <id>".
    void updateSoftware(const DorvaleCore::SoftwareProductRow& product);
    Q_INVOKABLE void updateSoftware(const QVariantMap& product) { updateSoftware(productRow(product)); }
    /// Removes the product, reloads the products: "✓ uninstall product <id>".
    void uninstallSoftware(const DorvaleCore::SoftwareProductRow& product);
    Q_INVOKABLE void uninstallSoftware(const QVariantMap& product) { uninstallSoftware(productRow(product)); }
    /// Opens the installed product: "✓ open product <id>"; no reload.
    void openSoftware(const DorvaleCore::SoftwareProductRow& product);
    Q_INVOKABLE void openSoftware(const QVariantMap& product) { openSoftware(productRow(product)); }
    /// Feed updates of the outdated applications of the application root, then store
    /// installs of the products marked "updateAvailable", then a reload; one summary line
    /// "update-all fennex=<ok>/<found> store=<ok>/<targets>", with "✗" when anything failed.
    Q_INVOKABLE void updateAllSoftware();
    /// Brings one feed-updated application to the finding's release: "✓ fennex <name>".
    void updateFennexHost(const DorvaleCore::FennexHostOutdated::Finding& finding);
    Q_INVOKABLE void updateFennexHost(const QVariantMap& finding) { updateFennexHost(fennexFinding(finding)); }

    /// Files a support inquiry about the product under ~/.kavrel/feedback, outside the busy
    /// gate. `done` hears nothing on success, else the error's text; the log line says
    /// either.
    using InquiryDone = std::function<void(std::optional<QString> error)>;
    void submitSupportInquiry(const DorvaleCore::SoftwareProductRow& product, const QString& inquiry,
                              bool openConsult, bool openDesk, InquiryDone done);
    /// The same for QML: answers a request number that supportInquiryFinished repeats.
    Q_INVOKABLE int submitSupportInquiry(const QVariantMap& product, const QString& inquiry, bool openConsult,
                                         bool openDesk);

    // ---- Hero pictures and product detail ------------------------------------------------
    // Fetches run on the hero queue (at most six at once), pictures are scaled to PNG on
    // the fetching thread and only stored on the GUI thread.

    /// Pictures kept at most this many pixels on their longer side, by the loaders and
    /// by the detail load.
    static constexpr int heroListPixels = 128;
    static constexpr int heroDetailPixels = 256;

    [[nodiscard]] HeroImageCache& heroImages() { return m_heroImages; }
    [[nodiscard]] const std::set<std::int64_t>& heroLoadingIDs() const { return m_heroLoading; }
    [[nodiscard]] const HeroFetchQueue& heroFetches() const { return m_heroFetches; }
    [[nodiscard]] int heroRevision() const { return m_heroRevision; }
    /// The byte count of the product's cached picture, 0 when none (the icon's identity).
    Q_INVOKABLE int heroImageSize(qint64 productId) const;
    Q_INVOKABLE bool isHeroLoading(qint64 productId) const { return m_heroLoading.contains(productId); }

    /// Fetches the picture of every listed product that has none, is not being fetched
    /// and has not failed to decode since the last product-list refresh.
    Q_INVOKABLE void loadHeroesForVisible();
    /// Fetches the product's picture unless it is cached, being fetched or undecodable.
    Q_INVOKABLE void ensureHero(qint64 productId);
    [[nodiscard]] bool isHeroUndecodable(std::int64_t productId) const { return m_heroUndecodable.contains(productId); }

    /// The detail, or the error's text.
    using ProductDetailOutcome = std::variant<DorvaleCore::SoftwareProductDetail, std::string>;
    using ProductDetailDone = std::function<void(ProductDetailOutcome outcome)>;
    /// Loads the product's detail off the GUI thread; its picture, scaled to 256 pixels,
    /// replaces the cached one. `done` gets the detail as the store gave it. Not gated.
    void loadProductDetail(std::int64_t productId, ProductDetailDone done);
    /// The same for QML: answers a request number that productDetailLoaded repeats.
    Q_INVOKABLE int loadProductDetail(qint64 productId);
    /// The detail as QML reads it: row, heroImageData, detailHtml, detailPlainText, the
    /// Markdown texts, installPrompt, installAssets and gallery.
    [[nodiscard]] static QVariantMap productDetailValue(const DorvaleCore::SoftwareProductDetail& detail);
    // Shared by the action families.

    /// text() of the key with its slots filled by the values, in order.
    [[nodiscard]] QString formatted(const QString& key, const QStringList& values) const;
    /// The busy gate for an operation that awaits a further step (a refresh) before the
    /// gate opens: `operation` runs on a worker as with runBusy; its apply step runs on
    /// the GUI thread and calls `done` (once) when the operation has ended.
    using Done = std::function<void()>;
    using SteppedOperation = std::function<std::function<void(Done done)>()>;
    void runBusyThen(const QString& message, SteppedOperation operation);
    /// refresh(), then `then` once all of it has been applied.
    void refreshThen(std::function<void()> then);
    /// runPreShipValidation(), then `then` when it has delivered its report, or at once
    /// when a validation runs already.
    void runPreShipValidationThen(std::function<void()> then);

    // Developer tool and monorepo actions.

    /// Ships the tools the validation report misses (gated), then validates again; the
    /// tools' lines joined by " | " are the log line.
    Q_INVOKABLE void installValidationDependencies();
    /// Opens the developer tool's application by its command word; not gated.
    Q_INVOKABLE void openValidationTool(const QString& cli);
    /// Remembers the root (trimmed, by the facade), refreshes, then logs the text as given.
    Q_INVOKABLE void applyMonorepoRoot(const QString& path);

    // Validation pane.
    [[nodiscard]] QVariantMap validationPane() const;

    // Account actions.

    [[nodiscard]] const LoginFormState& loginForm() const { return m_loginForm; }
    [[nodiscard]] QString emailField() const { return m_loginForm.email; }
    void setEmailField(const QString& text);
    [[nodiscard]] QString passwordField() const { return m_loginForm.password; }
    void setPasswordField(const QString& text);
    [[nodiscard]] QString tokenField() const { return m_loginForm.token; }
    void setTokenField(const QString& text);
    [[nodiscard]] QString vaultCardField() const { return m_loginForm.vaultCard; }
    void setVaultCardField(const QString& text);
    [[nodiscard]] bool showVaultAdvanced() const { return m_loginForm.showVaultAdvanced; }
    void setShowVaultAdvanced(bool show);
    /// Sign-in with the chosen vault card, with e-mail and password, with an account
    /// token; each gated, then a refresh inside the gate.
    Q_INVOKABLE void signIn();
    Q_INVOKABLE void signInWithPassword();
    Q_INVOKABLE void signInWithToken();
    /// Device sign-in through the browser: the confirmation page goes to the workspace
    /// (https only, plain http only to this machine); gated until the store answers.
    Q_INVOKABLE void signInWithSSO();
    /// Opens the store's sign-in page in the browser; not gated.
    Q_INVOKABLE void openSignInWeb();
    Q_INVOKABLE void signOut();

    // Fleet actions. Each takes the app's id; gated, the line written after the refresh.

    Q_INVOKABLE void install(const QString& appId);
    Q_INVOKABLE void update(const QString& appId);
    Q_INVOKABLE void uninstall(const QString& appId);
    /// Opens the installed app; no refresh follows.
    Q_INVOKABLE void openApp(const QString& appId);
    Q_INVOKABLE void batchInstallFleet(const QStringList& appIds);
    Q_INVOKABLE void batchUninstallFleet(const QStringList& appIds);
    /// Restores the candidate (a row of rollbackCandidates) by its bundle path: two
    /// candidates may share a version.
    Q_INVOKABLE void rollbackFleet(const QString& appId, const QVariantMap& candidate);
    /// The app's candidates as last looked up; no disk access.
    Q_INVOKABLE QVariantList rollbackCandidates(const QString& appId) const;
    /// Looks the app's candidates up again off the GUI thread (the rollback sheet opens).
    Q_INVOKABLE void lookUpRollbackCandidates(const QString& appId);
    [[nodiscard]] const std::map<std::string, std::vector<DorvaleCore::VarnRollbackVersion>>& fleetRollbacks() const
    {
        return m_fleetRollbacks;
    }
    // Settings window members (src/AppModelSettings.cpp).
    /// The localization object for views that look texts up themselves (AppLocalization).
    Q_PROPERTY(QObject* loc READ locObject CONSTANT)
    [[nodiscard]] QObject* locObject() { return m_loc.get(); }
    /// Hands a URL to the workspace on a worker, waiting at most linkOpenSeconds for the
    /// desktop's opener; a failure lands in the log line.
    Q_INVOKABLE void openExternalURL(const QString& url);
    static constexpr double linkOpenSeconds = 10;

Q_SIGNALS:
    void isBusyChanged();
    void busyMessageChanged();
    void lastActionLogChanged();
    void statusLineChanged();
    /// The line shown is to be told anew, also when statusLine keeps its value: it was
    /// logged again, or the busy gate turned an action away (the line says it was not done).
    void statusLineRepeated();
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
    void hubStateChanged();
    void catalogueChanged();
    // Store software actions.
    void productActionsChanged();
    /// A support inquiry ended: `error` is null on success, else its text.
    void supportInquiryFinished(int request, const QVariant& error);
    // Hero pictures and product detail.
    void heroStateChanged();
    /// A detail load ended: `detail` as productDetailValue gives it, or null with `error`.
    void productDetailLoaded(int request, qint64 productId, const QVariant& detail, const QString& error);
    // Account actions.
    void loginFormChanged();
    // Fleet actions.
    void fleetChanged();
    /// A look-up of rollback candidates has been applied.
    void rollbackCandidatesLoaded();
    // Validation pane.
    void validationPaneChanged();

private:
    /// Every write of the product list takes a number when it starts; a result older than
    /// the last applied write is dropped, so a slow load cannot undo a later sign-out.
    [[nodiscard]] std::uint64_t takeProductTicket() { return ++m_productTickets; }
    [[nodiscard]] bool applyProductTicket(std::uint64_t ticket);
    void loadProducts(std::function<void()> then);
    /// The store's products and why registered install folders were refused.
    struct ProductList {
        std::vector<DorvaleCore::SoftwareProductRow> rows;
        std::vector<PlatformKit::FileError::Refusal> refusedFolders;
    };
    /// The store's products, or the error's text; runs on a worker.
    using ProductOutcome = std::variant<ProductList, std::string>;
    [[nodiscard]] static ProductOutcome fetchProducts(DorvaleCore::DorvaleService& service, std::stop_token stop);
    /// The result of load `ticket` as refreshSoftwareLibrary applies it.
    void applyProducts(std::uint64_t ticket, ProductOutcome&& outcome);

    [[nodiscard]] QVariant accountValue() const;
    [[nodiscard]] QVariantList softwareProductsValue() const;
    [[nodiscard]] QVariant softwareErrorValue() const;
    [[nodiscard]] QVariant libraryValue() const;
    [[nodiscard]] QVariantMap preShipStateValue() const;
    [[nodiscard]] QVariant fleetValue() const;

    void setAccount(std::optional<DorvaleCore::VarnAccountStatus> account);
    void setSoftwareProducts(std::vector<DorvaleCore::SoftwareProductRow> rows);
    void setSoftwareError(std::optional<std::string> error);
    void setLibrary(std::optional<DorvaleCore::VarnLibraryStatus> library);
    void setMonorepoRootPath(const QString& path);
    void setShipQueuePile(DorvaleCore::ShipQueuePeek pile);
    void setBusy(bool busy, const QString& message);
    /// Shows the busy text or the last line once both are set: the strip passes through
    /// no state between them, so each line it shows is told once.
    void showStatusLine();
    /// Answers a press the busy gate turns away: the strip says that it was not done and
    /// what runs meanwhile, told again at each such press.
    void turnAway();
    /// Why the support folder is refused ("Refusing …"), in the window's language, when it
    /// is; every step that meets the refusal ends on this one text.
    [[nodiscard]] std::optional<std::string> supportRefusalText() const;
    /// The window's language for the view rules.
    [[nodiscard]] DorvaleViewRules::TextLookup textLookup() const;
    /// What the status line says of a failure: a refused folder in the window's language,
    /// anything else in the error's own words. GUI thread only.
    [[nodiscard]] QString errorText(const std::exception& error) const;
    /// Writes "✗ " and errorText of the failure, a std::exception, to the log line.
    void logFailure(const std::exception_ptr& failure);
    /// Shows a line that stands for a lasting state (a refused folder): told when it comes,
    /// left untold by a step that would say it again while it is shown.
    void showStandingLine(const QString& line);
    /// Queues `step` on the GUI thread.
    void post(std::function<void()> step);
    /// Runs `job` on the lane's workers; a throw lands in the log line.
    void startWorker(std::function<void()> job, Lane lane = Lane::quick);
    /// Ties the hub's derived members to the members they read.
    void connectHubState();
    /// Whether an install or an update runs for the product now.
    [[nodiscard]] std::pair<bool, bool> runningProductActions(std::int64_t productId) const;

    // Account actions.
    /// The three form sign-ins: the service call on a worker, then the shared steps.
    void signInWith(const QString& busyKey, const QString& linePrefix,
                    std::function<std::vector<DorvaleCore::SoftwareProductRow>(std::stop_token)> call,
                    std::function<void()> clearField);

    // Fleet actions.
    [[nodiscard]] QString fleetDisplayName(const std::string& appId) const;
    /// One app's action: the service call on a worker, its line after the refresh.
    void runFleetAction(const QString& busyText,
                        std::function<DorvaleCore::VarnLifecycleResult(const DorvaleCore::AppLifecycleService&)> call,
                        bool withAction, bool thenRefresh);
    void runFleetBatch(const QString& busyText, const std::string& action,
                       std::function<std::vector<DorvaleCore::VarnLifecycleResult>(
                           const DorvaleCore::AppLifecycleService&)> call);
    /// Looks up the candidates of one app, or (absent) of every installed app, off the
    /// GUI thread; a result older than the last applied look-up of every app is dropped.
    void lookUpFleetRollbacks(std::optional<std::string> appId);
    void setFleetRollbacks(std::map<std::string, std::vector<DorvaleCore::VarnRollbackVersion>> rollbacks);

    AppModelSetup m_setup;
    // Requested when the model goes, so that a worker waiting on the network or a tool
    // ends; before the service, whose tool runner holds its token.
    std::stop_source m_shutdown;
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
    // Atomic: a gated action takes its number on the worker, where its reload starts.
    std::atomic<std::uint64_t> m_productTickets = 0;
    std::uint64_t m_lastAppliedProductTicket = 0;

    int m_catalogueRevision = 0;
    mutable int m_shelfPolicyReads = 0;

    bool m_isBusy = false;
    QString m_busyMessage;
    QString m_lastActionLog;
    QString m_statusLine;

    // Account actions.
    LoginFormState m_loginForm;

    // Fleet actions: installed app id → its rollback candidates.
    std::map<std::string, std::vector<DorvaleCore::VarnRollbackVersion>> m_fleetRollbacks;
    std::uint64_t m_rollbackLookups = 0;
    std::uint64_t m_lastWholeRollbackLookup = 0;

    // Last members: destroyed first, they wait for running jobs while the rest still lives.
    QThreadPool m_longWorkers;
    QThreadPool m_quickWorkers;

    // ---- Store software actions and update-all ------------------------------------------
    enum class ProgressMark { none, installing, updating };
    /// The library service's part of one product action, run on a worker.
    using ProductWork = std::function<void(DorvaleCore::SoftwareLibraryService& software, std::int64_t productId)>;
    /// Marks the id, then queues the gated task: a busy model refuses it and the mark goes.
    /// The task does the work, reloads the products when asked and logs "✓ <verb> product <id>".
    void startProductAction(const DorvaleCore::SoftwareProductRow& product, ProgressMark mark, QString busyKey,
                            QString verb, bool reloads, ProductWork work);
    void setProgress(std::int64_t productId, ProgressMark mark, bool inFlight);
    /// On a worker, inside a gated operation: reloads the products as refreshSoftwareLibrary
    /// does and answers the step that applies them.
    [[nodiscard]] std::function<void()> reloadProductsOnWorker();
    /// The key's text with its slots filled.
    [[nodiscard]] QString formatText(const QString& key, const std::vector<std::string>& values) const;
    [[nodiscard]] QVariantList installingProductIDsValue() const;
    [[nodiscard]] QVariantList updatingProductIDsValue() const;

    std::set<std::int64_t> m_installingProductIDs;
    std::set<std::int64_t> m_updatingProductIDs;
    int m_nextRequest = 0;

    // ---- Hero pictures and product detail ------------------------------------------------
    /// Claims the ids as loading and queues one fetch for each.
    void fetchHeroes(const std::vector<std::int64_t>& productIds);
    void storeHero(std::int64_t productId, std::optional<QByteArray> picture, bool undecodable);
    void noteHeroChange();
    [[nodiscard]] QVariantList heroLoadingValue() const;

    HeroImageCache m_heroImages;
    std::set<std::int64_t> m_heroLoading;
    // Pictures whose bytes arrived but do not decode: neither fetched nor drawn again
    // until the next product-list refresh.
    std::set<std::int64_t> m_heroUndecodable;
    int m_heroRevision = 0;
    // After m_workers: destroyed before it, while the service still lives.
    HeroFetchQueue m_heroFetches;

    // ---- Product detail sheets (AppModelProductDetail.cpp) ------------------------------
    // Each open sheet has a number; the model loads its detail once and answers what the
    // sheet shows, with the view rules applied and every text looked up.
    Q_PROPERTY(int productDetailRevision READ productDetailRevision NOTIFY productDetailsChanged)
    Q_PROPERTY(Dorvale::AppLocalization* localization READ localization CONSTANT)

public:
    /// Starts a sheet for the product and its one detail load; answers the sheet's number.
    Q_INVOKABLE int openProductDetail(qint64 productId);
    /// Forgets the sheet and its pictures.
    Q_INVOKABLE void closeProductDetail(int sheet);
    /// What the sheet shows: state ("loading", "loaded", "failed", "none"), errorText,
    /// tabs, header, content of every tab and gallery items with their picture sources.
    /// `revision` only ties a QML binding to productDetailRevision.
    Q_INVOKABLE QVariantMap productDetailSheet(int sheet, int revision = 0);
    /// The status chip (chipText, chipColor) and action buttons (actions) of the product
    /// as the model's product list has it now, so that an open sheet follows an install
    /// made from it; empty when the list does not hold the product. `revision` only ties
    /// a QML binding to catalogueRevision.
    Q_INVOKABLE QVariantMap productDetailStatus(qint64 productId, int revision = 0) const;
    /// Opens a link of a product's Markdown as openExternalURL does: only http, https and
    /// mailto; answers whether it was handed on (a failure to open lands in the log line).
    Q_INVOKABLE bool openDetailLink(const QString& url);
    /// The inquiry form's send button: a text that is not blank, and no submission running.
    Q_INVOKABLE bool canSendProductInquiry(const QString& text, bool sending) const;
    /// Gives the item's engine the "image://product/…" provider once.
    Q_INVOKABLE void attachProductImages(QObject* item);

    [[nodiscard]] int productDetailRevision() const { return m_productDetailRevision; }
    /// How often a sheet's content has been worked out (each render of its Markdown).
    [[nodiscard]] int productDetailSheetBuilds() const { return m_productDetailSheetBuilds; }
    [[nodiscard]] AppLocalization* localization() { return m_loc.get(); }
    [[nodiscard]] const std::shared_ptr<ProductImageStore>& productImages() const { return m_productImages; }

Q_SIGNALS:
    void productDetailsChanged();

private:
    struct ProductDetailSheetState {
        std::int64_t productId = 0;
        bool loading = true;
        std::optional<DorvaleCore::SoftwareProductDetail> detail{};
        std::optional<std::string> errorText{};
    };
    [[nodiscard]] QString productDetailHeroSource(int sheet, const ProductDetailSheetState& state);
    [[nodiscard]] QVariantMap productDetailContent(int sheet, const DorvaleCore::SoftwareProductDetail& detail);
    [[nodiscard]] QVariantMap productDetailStatusOf(const DorvaleCore::SoftwareProductRow& row) const;

    /// A picture of the product arrived: its open sheets are built again.
    void noteProductDetailHero(std::int64_t productId);

    std::map<int, ProductDetailSheetState> m_productDetailSheets;
    int m_productDetailSheetBuilds = 0;
    int m_nextProductDetailSheet = 0;
    int m_productDetailRevision = 0;
    std::shared_ptr<ProductImageStore> m_productImages = std::make_shared<ProductImageStore>();

    // ---- Account pane (AppModelAccountPane.cpp) -----------------------------------------
    // What the pane shows, with the rules applied and every text looked up: productCount;
    // fleetCount (null without developer tools); resolvedURL; status (null without an
    // account status, else status, host (null without one) and plan); syncIssue (the
    // error text or null); lowerBlock ("signedOutForms" or "signedInActions");
    // endpointOverride, endpointMalformed and endpointDrift (the notice or null); enabled
    // (syncRetry, switchToWeb, signInWeb, signInPassword, signInVault, applyToken);
    // pickerBundle (the texts' bundle folder, empty for the application's). The
    // environment is read at every call; the saved base URL is the last one looked up.
    Q_PROPERTY(QVariantMap accountPane READ accountPane NOTIFY accountPaneChanged)

public:
    [[nodiscard]] QVariantMap accountPane() const;
    /// Reads the saved base URL off the GUI thread: the pane calls it when it opens, and
    /// every refresh ends with it.
    Q_INVOKABLE void lookUpSavedBaseURL();
    [[nodiscard]] const std::optional<std::string>& savedBaseURL() const { return m_savedBaseURL; }

Q_SIGNALS:
    void accountPaneChanged();
    /// A look-up of the saved base URL has been applied.
    void savedBaseURLLoaded();

private:
    /// Ties accountPane to the members it reads, and the look-up to each refresh.
    void connectAccountPane();

    std::optional<std::string> m_savedBaseURL;
    std::uint64_t m_baseURLLookups = 0;
    std::uint64_t m_lastAppliedBaseURLLookup = 0;
    // ---- Fleet pane and rollback sheet (AppModelFleetPane.cpp) --------------------------
    // What the fleet pane and the rollback sheet show, with the view rules applied and
    // every text looked up; bindings tie themselves to `fleetPaneRevision`, which counts
    // up when the fleet, its rollback candidates or the language change.
    Q_PROPERTY(int fleetPaneRevision READ fleetPaneRevision NOTIFY fleetPaneChanged)

public:
    [[nodiscard]] int fleetPaneRevision() const { return m_fleetPaneRevision; }
    /// The pane for a window's filters (search, installedOnly, versionUpdatesOnly,
    /// sourceStaleOnly): body ("loading", "empty" or "list"), and with a library
    /// summaryLine, rootLine, staleCount and the rows that pass, in catalogue order. A
    /// row holds the app's fields, its chip {text, tint} when it has one and its actions
    /// [{name, title, label}] ("open", "reinstall", "rollback", "delete", "install");
    /// none: it can be neither opened nor installed.
    Q_INVOKABLE QVariantMap fleetPane(const QVariantMap& filter, int revision = 0) const;
    /// The batch buttons for the filters and the ticked ids: ids (the batch set),
    /// enabled (also when the filters hide every ticked app; never while `busy`) and
    /// countText (every ticked id counts).
    Q_INVOKABLE QVariantMap fleetBatch(const QVariantMap& filter, const QStringList& selected, bool busy,
                                       int revision = 0) const;
    /// Opens the build tool's application, then leaves the stale-only hand-off as the log
    /// line, also when opening failed. Not gated.
    Q_INVOKABLE void handOffToBuildTool();
    /// The rollback sheet of the app: title and rows (version, bundlePath, source,
    /// caption) as last looked up, in the service's order.
    Q_INVOKABLE QVariantMap rollbackSheet(const QString& appId, const QString& displayName, int revision = 0) const;

Q_SIGNALS:
    void fleetPaneChanged();

private:
    void connectFleetPane();
    /// openValidationTool, then `then` once the launch has been tried and its failure
    /// (if any) logged.
    void openValidationToolThen(const QString& cli, std::function<void()> then);

    int m_fleetPaneRevision = 0;
    // ---- Updates pane (AppModelUpdatesPane.cpp) ---------------------------------------
    // developerMode, storeError (null: none), showsEmpty, countLine, storeRows (as
    // softwareProducts gives them), hostRows (finding, bundleID, name, builds; developer
    // mode only) and piles (developer mode only; index, title, identifier, countText,
    // dimmed, help, button: "" for none) with pilesIdentifier.
    Q_PROPERTY(QVariantMap updatesPane READ updatesPane NOTIFY updatesPaneChanged)

public:
    [[nodiscard]] QVariantMap updatesPane() const;
    /// An updates pane came on screen: in developer mode the in-app hosts are scanned.
    /// While one is shown, every change of the log line scans again.
    Q_INVOKABLE void updatesPaneShown();
    Q_INVOKABLE void updatesPaneHidden();
    /// The button of pile `index`, judged by the counts of this moment: update-all, or
    /// the hand-off to the build tool whose line replaces any line of the launch.
    Q_INVOKABLE void pressUpdatesPile(int index);
    /// In developer mode, scans the applications root for in-app hosts with a newer
    /// build off the GUI thread; of overlapping scans the newest started is kept.
    void scanFennexHosts();
    [[nodiscard]] const std::vector<DorvaleCore::FennexHostOutdated::Finding>& fennexRows() const
    {
        return m_fennexRows;
    }

Q_SIGNALS:
    void updatesPaneChanged();

private:
    void connectUpdatesPane();

    std::vector<DorvaleCore::FennexHostOutdated::Finding> m_fennexRows;
    DorvaleViewRules::Updates::ScanOrder m_fennexScans;
    int m_updatesPanesShown = 0;
    QString m_updatesLogSeen;

    // ---- Fleet and developer-tool icons (AppModelAppIcons.cpp) --------------------------
public:
    /// "image://appicon/…" of a fleet app's icon (by its id) or of a developer tool's (by
    /// its command word); the views attach the provider first.
    Q_INVOKABLE QString monorepoIconSource(const QString& appId) const;
    Q_INVOKABLE QString toolIconSource(const QString& cli) const;
    Q_INVOKABLE void attachAppIcons(QObject* item);
};

template <typename Work, typename Apply>
void AppModel::runInBackground(Work work, Apply apply, std::function<void()> failed, Lane lane)
{
    startWorker(
        [this, work = std::move(work), apply = std::move(apply), failed = std::move(failed)]() mutable {
            std::optional<decltype(work())> result;
            QString failure;
            try {
                result.emplace(work());
            } catch (const std::exception& error) {
                failure = QString::fromStdString(error.what());
            }
            if (!result) {
                post([this, failure, failed = std::move(failed)] {
                    setLastActionLog(QStringLiteral("✗ ") + failure);
                    if (failed) {
                        failed();
                    }
                });
                return;
            }
            post([apply = std::move(apply), result = std::move(*result)]() mutable { apply(std::move(result)); });
        },
        lane);
}

}  // namespace Dorvale
