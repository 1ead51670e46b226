#include "Dorvale/AppModel.h"
#include "QtText.h"

#include "CommandKit/CommandKitSync.h"
#include "DorvaleCore/DorvaleDeveloperGate.h"
#include "DorvaleCore/StateMirrorAdoption.h"
#include "DorvaleViewRules/Refusal.h"
#include "LocalizationKit/CLILocalization.h"
#include "LocalizationKit/ResourceBundle.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/FileSystem.h"

#include <QDeadlineTimer>
#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>
#include <variant>

using namespace Dorvale;

namespace {

constexpr const char* languageKey = "app.language";

/// The build tool's queue file under the model's home folder.
std::string shipQueueFile(const std::string& home)
{
    return home + "/.ordwin/ship-queue.json";
}

std::unique_ptr<DorvaleCore::DorvaleService> makeService(const AppModelSetup& setup, std::stop_token shutdown)
{
    DorvaleCore::DorvaleService::Parts parts;
    parts.keychain = setup.keychain;
    parts.workspace = setup.workspace;
    parts.installRoots = std::vector<std::string>{setup.applicationRoot, setup.home + "/Applications"};
    parts.processRunner = setup.processRunner;
    if (!parts.processRunner) {
        // The developer's tools run directly: no shell, their exit status and both streams.
        // A hung tool must not hold a validation, the busy gate or quitting for good, so
        // each run has a limit: a ship builds a whole tool, a check only asks it something.
        parts.processRunner = [check = setup.toolCheckSeconds, ship = setup.toolShipSeconds,
                               shutdown](const std::string& executable, const std::vector<std::string>& arguments) {
            if (shutdown.stop_requested()) {
                return CommandKit::CommandResult{"", "not started: the program is quitting", 130};
            }
            const bool ships = !arguments.empty() && arguments.front() == "ship";
            return CommandKit::CommandKitSync::run(executable, arguments, ships ? ship : check, shutdown);
        };
    }
    return std::make_unique<DorvaleCore::DorvaleService>(setup.home, std::move(parts));
}

int threadCount(int wanted)
{
    return wanted > 0 ? wanted : std::max(2, QThread::idealThreadCount());
}

/// What the first, status half of a refresh brings back from the worker.
struct StatusSnapshot {
    DorvaleCore::DorvaleStatus status;
    DorvaleCore::ShipQueuePeek pile;
    std::optional<std::string> root;
};

}  // namespace

AppModel::AppModel(AppModelSetup setup, QObject* parent)
    : QObject(parent)
    , m_setup(std::move(setup))
    , m_service(makeService(m_setup, m_shutdown.get_token()))
    , m_loc(std::make_unique<AppLocalization>(
          m_setup.localizationBundle ? *m_setup.localizationBundle : LocalizationKit::ResourceBundle::localization(),
          languageKey, m_service->userDefaults()))
    , m_shipQueuePile(DorvaleCore::ShipQueuePeek::read(shipQueueFile(m_setup.home)))
    , m_developerToolsPreference(
          m_service->userDefaults().boolean(std::string(DorvaleCore::DorvaleService::developerToolsKey)).value_or(false))
{
    connect(m_loc.get(), &AppLocalization::languageChanged, this, &AppModel::languageChanged);
    // Texts of the same language can come from another folder too (a "system" choice).
    connect(m_loc.get(), &AppLocalization::textsChanged, this, &AppModel::languageChanged);
    connectHubState();
    connectUpdatesPane();
    connect(this, &AppModel::libraryChanged, this, &AppModel::fleetChanged);
    connectFleetPane();
    for (auto signal : {&AppModel::preShipStateChanged, &AppModel::isBusyChanged, &AppModel::languageChanged}) {
        connect(this, signal, this, &AppModel::validationPaneChanged);
    }
    connectAccountPane();
    m_longWorkers.setMaxThreadCount(threadCount(m_setup.longWorkerThreads));
    m_quickWorkers.setMaxThreadCount(threadCount(m_setup.quickWorkerThreads));
    if (const std::optional<std::string> refusal = supportRefusalText()) {
        // Nothing of the store's works on a refused support folder: the status line says why.
        setLastActionLog(QStringLiteral("✗ ") + qText(*refusal));
        return;
    }
    // The tree an install replaced is deleted on a worker of its own, so the result is
    // shown without waiting for it; a quit that cuts it short leaves a hidden tree that
    // the product's next install sweeps away.
    m_service->software().setOldTreeRemoval(
        [this](std::function<void()> deletion) { startWorker(std::move(deletion), Lane::long_); });
}

AppModel::~AppModel()
{
    // Every job honours the request or ends within its own limit (tool runs, openers).
    m_shutdown.request_stop();
    waitForWorkers();
}

bool AppModel::shutDown(std::chrono::milliseconds limit)
{
    m_shutdown.request_stop();
    const QDeadlineTimer deadline(limit.count());
    const bool longDone = m_longWorkers.waitForDone(static_cast<int>(deadline.remainingTime()));
    const bool quickDone = m_quickWorkers.waitForDone(static_cast<int>(std::max<qint64>(0, deadline.remainingTime())));
    return longDone && quickDone;
}

int AppModel::workerThreads(Lane lane) const
{
    return (lane == Lane::long_ ? m_longWorkers : m_quickWorkers).maxThreadCount();
}

std::optional<std::string> AppModel::supportRefusalText() const
{
    const std::optional<PlatformKit::FileError::Refusal>& refusal = m_service->supportRefusalReason();
    if (!refusal) {
        return m_service->supportRefusal();
    }
    return DorvaleViewRules::Refusal::text(*refusal, textLookup());
}

DorvaleViewRules::TextLookup AppModel::textLookup() const
{
    return [this](const std::string& key) { return text(QString::fromStdString(key)).toStdString(); };
}

QString AppModel::errorText(const std::exception& error) const
{
    // A folder refused by any step (an install, a removal, opening) is said as the
    // support folder's refusal is: in the window's language, the paths as they are.
    if (const auto* fileError = dynamic_cast<const PlatformKit::FileError*>(&error)) {
        if (const PlatformKit::FileError::Refusal* refusal = fileError->refusal()) {
            return qText(DorvaleViewRules::Refusal::text(*refusal, textLookup()));
        }
    }
    return qText(error.what());
}

void AppModel::logFailure(const std::exception_ptr& failure)
{
    // Told on the GUI thread, in the window's language of this moment.
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        setLastActionLog(QStringLiteral("✗ ") + errorText(error));
    }
}

void AppModel::showStandingLine(const QString& line)
{
    if (oneLineText(line) != m_lastActionLog) {
        setLastActionLog(line);
    }
}

void AppModel::setLastActionLog(const QString& line)
{
    // The line often carries a store's or the disk's text (an error body, an entry
    // name, a link target): the strip shows it by the one-line rule.
    QString shown = oneLineText(line);
    // A refused support folder stops the start-up load, each pane's load and any action
    // alike, each with the core's English text (and the list load with its "store "
    // prefix): all of them end on the one refusal line in the window's language, which
    // is not said again while it stands.
    if (const std::optional<std::string>& refusal = m_service->supportRefusal()) {
        const QString core = oneLineText(*refusal);
        if (shown == QStringLiteral("✗ ") + core || shown == QStringLiteral("✗ store ") + core) {
            shown = oneLineText(QStringLiteral("✗ ") + qText(supportRefusalText().value_or(*refusal)));
            if (shown == m_lastActionLog) {
                return;
            }
        }
    }
    if (shown != m_lastActionLog) {
        m_lastActionLog = shown;
        Q_EMIT lastActionLogChanged();
        showStatusLine();
    } else if (!shown.isEmpty() && !m_isBusy) {
        Q_EMIT statusLineRepeated();
    }
}

void AppModel::showStatusLine()
{
    const QString shown = m_isBusy ? m_busyMessage : m_lastActionLog;
    if (shown != m_statusLine) {
        m_statusLine = shown;
        Q_EMIT statusLineChanged();
    }
}

void AppModel::turnAway()
{
    // Not the running line again: a reader must hear that this press did nothing.
    const QString line = formatText(QStringLiteral("busy.turned_away"), {m_busyMessage.toStdString()});
    if (line != m_statusLine) {
        m_statusLine = line;
        Q_EMIT statusLineChanged();
    }
    Q_EMIT statusLineRepeated();
}

QVariantMap AppModel::shipQueuePile() const
{
    return {
        {QStringLiteral("pending"), static_cast<qlonglong>(m_shipQueuePile.pending)},
        {QStringLiteral("running"), static_cast<qlonglong>(m_shipQueuePile.running)},
        {QStringLiteral("failed"), static_cast<qlonglong>(m_shipQueuePile.failed)},
    };
}

QVariant AppModel::accountValue() const
{
    if (!m_account) {
        return {};
    }
    const auto session = DorvaleCore::rawValue(m_account->session);
    return QVariantMap{
        {QStringLiteral("session"), qText(std::string(session))},
        {QStringLiteral("accountLabel"), optionalText(m_account->accountLabel)},
        {QStringLiteral("planLabel"), optionalText(m_account->planLabel)},
        {QStringLiteral("signInURL"), qText(m_account->signInURL)},
    };
}

QVariantList AppModel::softwareProductsValue() const
{
    QVariantList rows;
    rows.reserve(static_cast<qsizetype>(m_softwareProducts.size()));
    for (const DorvaleCore::SoftwareProductRow& row : m_softwareProducts) {
        rows.push_back(QVariantMap{
            {QStringLiteral("productId"), static_cast<qlonglong>(row.productId)},
            {QStringLiteral("name"), oneLineText(row.name)},
            {QStringLiteral("summary"), oneLineText(row.summary)},
            {QStringLiteral("status"), qText(row.status)},
            {QStringLiteral("runtime"), optionalText(row.runtime)},
            {QStringLiteral("bundleAvailable"), row.bundleAvailable},
        });
    }
    return rows;
}

QVariant AppModel::softwareErrorValue() const
{
    return m_softwareError ? QVariant(blockText(*m_softwareError)) : QVariant();
}

QVariant AppModel::libraryValue() const
{
    if (!m_library) {
        return {};
    }
    return QVariantMap{
        {QStringLiteral("appCount"), static_cast<qlonglong>(m_library->apps.size())},
        {QStringLiteral("installedCount"), static_cast<qlonglong>(m_library->installedCount())},
        {QStringLiteral("versionUpdateCount"), static_cast<qlonglong>(m_library->versionUpdateCount())},
        {QStringLiteral("sourceStaleCount"), static_cast<qlonglong>(m_library->sourceStaleCount())},
    };
}

QVariantMap AppModel::preShipStateValue() const
{
    QVariantMap state{{QStringLiteral("isBusy"), m_preShipBusy}};
    if (m_preShipReport) {
        state.insert(QStringLiteral("canShip"), m_preShipReport->canShip);
        state.insert(QStringLiteral("ok"), m_preShipReport->ok);
    }
    return state;
}

int AppModel::storeUpdateCount() const
{
    return static_cast<int>(std::count_if(m_softwareProducts.begin(), m_softwareProducts.end(),
                                          [](const auto& row) { return row.status == "updateAvailable"; }));
}

bool AppModel::showDeveloperTools() const
{
    // The preference is not even consulted while the switch is off.
    return DorvaleCore::DorvaleDeveloperGate::isEnabled(PlatformKit::currentEnvironment()) && m_developerToolsPreference;
}

void AppModel::setShowDeveloperTools(bool enabled)
{
    const bool before = showDeveloperTools();
    const bool changed = enabled != m_developerToolsPreference;
    m_developerToolsPreference = enabled;
    try {
        m_service->userDefaults().set(std::string(DorvaleCore::DorvaleService::developerToolsKey), enabled);
    } catch (const std::exception& error) {
        setLastActionLog(QStringLiteral("✗ ") + qText(error.what()));
    }
    if (changed || before != showDeveloperTools()) {
        Q_EMIT showDeveloperToolsChanged();
    }
}

QString AppModel::text(const QString& key, const QString& /*language*/) const
{
    QString text = m_loc->string(key);
    text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    return text;
}

QString AppModel::formatted(const QString& key, const QStringList& values) const
{
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(values.size()));
    for (const QString& value : values) {
        texts.push_back(value.toStdString());
    }
    // Line breaks first, so that a value's own backslash-n stays as it is.
    return qText(LocalizationKit::CLILocalization::substituteSlots(text(key).toStdString(), texts));
}

void AppModel::refresh()
{
    refreshThen({});
}

void AppModel::pressRefresh()
{
    // Its line would come while the strip tells what runs, and go unseen.
    if (m_isBusy) {
        turnAway();
        return;
    }
    refresh();
}

void AppModel::refreshThen(std::function<void()> then)
{
    // A signed-out refresh clears the list, a signed-in one loads it: a write either way,
    // numbered when the refresh starts.
    const std::uint64_t ticket = takeProductTicket();
    DorvaleCore::DorvaleService* service = m_service.get();
    const std::string queueFile = shipQueueFile(m_setup.home);
    // Whatever fails, the refresh still ends: a gate waiting for it opens.
    auto ended = [this, then] {
        Q_EMIT refreshed();
        if (then) {
            then();
        }
    };
    auto publish = [this, ended](const std::string& phase) {
        runInBackground(
            [phase] {
                DorvaleCore::StateMirrorAdoption::publish(phase);
                return true;
            },
            [this, ended](bool) {
                if (showDeveloperTools()) {
                    runPreShipValidation();
                }
                ended();
            },
            ended);
    };
    // The products are loaded on the same worker right after the status, not once the
    // GUI thread has applied it: at launch that thread is still building the window, and
    // the list is there when the window is.
    startWorker([this, service, queueFile, ticket, ended, publish, stop = m_shutdown.get_token()] {
        StatusSnapshot snapshot;
        try {
            snapshot.status = service->status();
            snapshot.pile = DorvaleCore::ShipQueuePeek::read(queueFile);
            snapshot.root = service->monorepoRoot();
        } catch (const std::exception&) {
            post([this, failure = std::current_exception(), ended] {
                logFailure(failure);
                ended();
            });
            return;
        }
        const bool signedIn = snapshot.status.account.session == DorvaleCore::VarnAccountSessionState::signedIn;
        const std::string phase = snapshot.status.phase;
        post([this, ticket, signedIn, publish, snapshot = std::move(snapshot)]() mutable {
            setAccount(snapshot.status.account);
            setLibrary(snapshot.status.library);
            lookUpFleetRollbacks(std::nullopt);
            setShipQueuePile(std::move(snapshot.pile));
            setMonorepoRootPath(qText(snapshot.root.value_or("")));
            if (signedIn) {
                return;  // the products follow
            }
            if (applyProductTicket(ticket)) {
                setSoftwareProducts({});
                setSoftwareError(std::nullopt);
            }
            publish(snapshot.status.phase);
        });
        if (signedIn) {
            post([this, ticket, publish, phase, outcome = fetchProducts(*service, stop)]() mutable {
                applyProducts(ticket, std::move(outcome));
                publish(phase);
            });
        }
    });
}

void AppModel::refreshSoftwareLibrary()
{
    loadProducts({});
}

void AppModel::loadProducts(std::function<void()> then)
{
    const std::uint64_t ticket = takeProductTicket();
    DorvaleCore::DorvaleService* service = m_service.get();
    runInBackground([service, stop = m_shutdown.get_token()] { return fetchProducts(*service, stop); },
                    [this, ticket, then = std::move(then)](ProductOutcome outcome) {
                        applyProducts(ticket, std::move(outcome));
                        if (then) {
                            then();
                        }
                    });
}

AppModel::ProductOutcome AppModel::fetchProducts(DorvaleCore::DorvaleService& service, std::stop_token stop)
{
    try {
        ProductList list;
        list.rows = service.software().softwareProducts(std::move(stop), &list.refusedFolders);
        return list;
    } catch (const std::exception& error) {
        return std::string(error.what());
    }
}

void AppModel::applyProducts(std::uint64_t ticket, ProductOutcome&& outcome)
{
    const bool applied = applyProductTicket(ticket);
    if (applied) {
        if (auto* list = std::get_if<ProductList>(&outcome)) {
            const auto count = list->rows.size();
            setSoftwareProducts(std::move(list->rows));
            setSoftwareError(std::nullopt);
            if (list->refusedFolders.empty()) {
                setLastActionLog(QStringLiteral("✓ store products=%1").arg(count));
            } else {
                // As the tool's list warns: what was refused, and that nothing in it counts
                // as installed (so Install is offered there), at every load while it stands.
                showStandingLine(QStringLiteral("✗ ")
                                 + qText(DorvaleViewRules::Refusal::installFoldersText(list->refusedFolders,
                                                                                       textLookup())));
            }
            // A new list may carry new pictures: those that failed to decode and were not
            // kept get one more fetch; kept bytes are fetched no more, so they stay marked.
            std::erase_if(m_heroUndecodable, [this](std::int64_t id) { return !m_heroImages.contains(id); });
            loadHeroesForVisible();
        } else {
            const std::string& message = std::get<std::string>(outcome);
            // The panes show a refused support folder in the window's language, as the strip does.
            const std::optional<std::string>& refusal = m_service->supportRefusal();
            setSoftwareError(refusal && message == *refusal ? supportRefusalText() : message);
            setLastActionLog(QStringLiteral("✗ store ") + qText(message));
        }
    }
    Q_EMIT softwareProductsLoaded(applied);
}

bool AppModel::applyProductTicket(std::uint64_t ticket)
{
    if (ticket < m_lastAppliedProductTicket) {
        return false;
    }
    m_lastAppliedProductTicket = ticket;
    return true;
}

void AppModel::runPreShipValidation()
{
    runPreShipValidationThen({});
}

void AppModel::runPreShipValidationThen(std::function<void()> then)
{
    if (m_preShipBusy) {
        if (then) {
            then();
        }
        return;
    }
    m_preShipBusy = true;
    Q_EMIT preShipStateChanged();
    DorvaleCore::DorvaleService* service = m_service.get();
    // A validation that failed as a whole keeps the last report, and is not running any more.
    auto ended = [this, then = std::move(then)] {
        m_preShipBusy = false;
        Q_EMIT preShipStateChanged();
        if (then) {
            then();
        }
    };
    runInBackground([service] { return service->preShipValidation(); },
                    [this, ended](DorvaleCore::PreShipValidationReport report) {
                        m_preShipReport = std::move(report);
                        Q_EMIT preShipStateChanged();
                        ended();
                    },
                    ended, Lane::long_);
}

void AppModel::setAccount(std::optional<DorvaleCore::VarnAccountStatus> account)
{
    if (account != m_account) {
        m_account = std::move(account);
        Q_EMIT accountChanged();
    }
}

void AppModel::setSoftwareProducts(std::vector<DorvaleCore::SoftwareProductRow> rows)
{
    if (rows != m_softwareProducts) {
        m_softwareProducts = std::move(rows);
        Q_EMIT softwareProductsChanged();
    }
}

void AppModel::setSoftwareError(std::optional<std::string> error)
{
    if (error != m_softwareError) {
        m_softwareError = std::move(error);
        Q_EMIT softwareErrorChanged();
    }
}

void AppModel::setLibrary(std::optional<DorvaleCore::VarnLibraryStatus> library)
{
    if (library != m_library) {
        m_library = std::move(library);
        Q_EMIT libraryChanged();
    }
}

void AppModel::setMonorepoRootPath(const QString& path)
{
    if (path != m_monorepoRootPath) {
        m_monorepoRootPath = path;
        Q_EMIT monorepoRootPathChanged();
    }
}

void AppModel::setShipQueuePile(DorvaleCore::ShipQueuePeek pile)
{
    if (pile != m_shipQueuePile) {
        m_shipQueuePile = std::move(pile);
        Q_EMIT shipQueuePileChanged();
    }
}

void AppModel::runBusy(const QString& message, Operation operation)
{
    runBusyThen(message, [operation = std::move(operation)] {
        return [apply = operation()](const Done& done) {
            if (apply) {
                apply();
            }
            done();
        };
    });
}

void AppModel::runBusyThen(const QString& message, SteppedOperation operation)
{
    if (m_isBusy) {
        turnAway();
        return;
    }
    setBusy(true, message);
    startWorker(
        [this, operation = std::move(operation)] {
        std::function<void(Done)> apply;
        std::exception_ptr failure;
        try {
            apply = operation();
        } catch (const std::exception&) {
            failure = std::current_exception();
        }
        post([this, apply = std::move(apply), failure] {
            // Opens the gate once, however the operation ends.
            auto open = std::make_shared<bool>(true);
            const Done done = [this, open] {
                if (std::exchange(*open, false)) {
                    setBusy(false, QString());
                }
            };
            if (failure || !apply) {
                if (failure) {
                    logFailure(failure);
                } else {
                    setLastActionLog(QString());
                }
                done();
                return;
            }
            try {
                apply(done);
            } catch (const std::exception& error) {
                setLastActionLog(QStringLiteral("✗ ") + errorText(error));
                done();
            }
        });
        },
        Lane::long_);
}

void AppModel::setBusy(bool busy, const QString& message)
{
    // Both set before either is told: whoever reads one on its change reads the other new.
    const bool busyChanged = std::exchange(m_isBusy, busy) != busy;
    const QString shown = oneLineText(message);  // often names a product
    const bool messageChanged = std::exchange(m_busyMessage, shown) != shown;
    if (busyChanged) {
        Q_EMIT isBusyChanged();
    }
    if (messageChanged) {
        Q_EMIT busyMessageChanged();
    }
    showStatusLine();
}

void AppModel::post(std::function<void()> step)
{
    QMetaObject::invokeMethod(this, std::move(step), Qt::QueuedConnection);
}

void AppModel::startWorker(std::function<void()> job, Lane lane)
{
    (lane == Lane::long_ ? m_longWorkers : m_quickWorkers).start([this, job = std::move(job)] {
        try {
            job();
        } catch (const std::exception&) {
            // Exceptions stop at the thread's entry; the user still hears of the failure.
            post([this, failure = std::current_exception()] { logFailure(failure); });
        }
    });
}

void AppModel::waitForWorkers()
{
    // Long jobs may queue quick ones and the other way round: wait until both are idle.
    do {
        m_longWorkers.waitForDone();
        m_quickWorkers.waitForDone();
    } while (m_longWorkers.activeThreadCount() > 0 || m_quickWorkers.activeThreadCount() > 0);
}
