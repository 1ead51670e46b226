// The store-software actions of the model: install, update, removal and opening of one
// product, the support inquiry, update-all and the update of one feed-updated application.

#include "Dorvale/AppModel.h"
#include "QtText.h"

#include "CommandKit/ProcessWorkspace.h"
#include "DorvaleCore/FeedbackStore.h"
#include "DorvaleCore/FennexHostInstall.h"
#include "DorvaleCore/SupportInquiryService.h"
#include "DorvaleCore/URLSessionFetcher.h"
#include "DorvaleCore/URLSessionZipDownloader.h"
#include "LocalizationKit/CLILocalization.h"
#include "PluginKit/PluginRegistry.h"
#include "VarnCoreKit/DownloadEngine.h"

#include <exception>
#include <utility>
#include <vector>

using namespace Dorvale;

namespace {

/// A gated operation whose GUI-thread `finish` runs however the operation ends, before
/// the gate hears of a failure: the progress mark must not outlive the action.
AppModel::Operation finishing(AppModel::Operation operation, std::function<void()> finish)
{
    // The operation has two stages: the outer call does the work and returns a closure for the GUI
    // thread. A failure of the first stage is therefore carried as an exception_ptr into the
    // second, the first place where finish may run.
    return [operation = std::move(operation), finish = std::move(finish)]() -> std::function<void()> {
        std::function<void()> apply;
        std::exception_ptr failure;
        try {
            apply = operation();
        } catch (const std::exception&) {
            failure = std::current_exception();
        }
        return [apply = std::move(apply), failure, finish] {
            // Clears the mark first and then rethrows, so the gate still receives the original
            // exception. There is no result to apply in this case.
            if (failure) {
                finish();
                std::rethrow_exception(failure);
            }
            try {
                // An operation may return an empty function when it has nothing to apply; calling
                // that would throw std::bad_function_call.
                if (apply) {
                    apply();
                }
            } catch (const std::exception&) {
                // The apply step failed halfway. This path leaves by the throw and does not reach
                // the call below, so finish runs once on either path.
                finish();
                throw;
            }
            finish();
        };
    };
}

}  // namespace

// Reads just the three fields that the product actions use; the row's other fields keep their
// defaults. A missing key gives an invalid QVariant, which reads as 0 for productId and as an
// empty string for the other two.
DorvaleCore::SoftwareProductRow AppModel::productRow(const QVariantMap& product)
{
    DorvaleCore::SoftwareProductRow row;
    row.productId = product.value(QStringLiteral("productId")).toLongLong();
    row.name = product.value(QStringLiteral("name")).toString().toStdString();
    row.status = product.value(QStringLiteral("status")).toString().toStdString();
    return row;
}

// Packs a finding so that fennexFinding() can rebuild it. The optional fields get a key only when
// they hold a value, since the reader takes a missing key as "not set". A key renamed here must be
// renamed there too, or its value is lost on the way back.
QVariantMap AppModel::fennexFindingValue(const DorvaleCore::FennexHostOutdated::Finding& finding)
{
    QVariantMap value{
        {QStringLiteral("name"), qText(finding.name)},
        {QStringLiteral("bundleID"), qText(finding.bundleID)},
        {QStringLiteral("appPath"), qText(finding.appPath)},
        {QStringLiteral("installedBuild"), qText(finding.installedBuild)},
        {QStringLiteral("publishedBuild"), qText(finding.publishedBuild)},
        {QStringLiteral("publishedShort"), qText(finding.publishedShort)},
        {QStringLiteral("enclosureURL"), qText(finding.enclosureURL)},
    };
    if (finding.edSignature) {
        value.insert(QStringLiteral("edSignature"), qText(*finding.edSignature));
    }
    if (finding.enclosureLength) {
        // The cast names the 64-bit type that QVariant stores directly and that toLongLong() reads
        // back.
        value.insert(QStringLiteral("enclosureLength"), static_cast<qlonglong>(*finding.enclosureLength));
    }
    value.insert(QStringLiteral("scanned"), finding.scanned);
    if (finding.scannedPublicKey) {
        value.insert(QStringLiteral("scannedPublicKey"), qText(*finding.scannedPublicKey));
    }
    return value;
}

// The inverse of fennexFindingValue(). Plain text fields whose key is missing become empty
// strings, and a missing "scanned" reads as false.
DorvaleCore::FennexHostOutdated::Finding AppModel::fennexFinding(const QVariantMap& value)
{
    const auto text = [&value](const char* key) { return value.value(QLatin1String(key)).toString().toStdString(); };
    DorvaleCore::FennexHostOutdated::Finding finding{
        .name = text("name"),
        .bundleID = text("bundleID"),
        .appPath = text("appPath"),
        .installedBuild = text("installedBuild"),
        .publishedBuild = text("publishedBuild"),
        .publishedShort = text("publishedShort"),
        .enclosureURL = text("enclosureURL"),
    };
    // Tested with contains() and not by the text, so a signature that is present but empty stays a
    // set optional and does not turn into nullopt.
    if (value.contains(QStringLiteral("edSignature"))) {
        finding.edSignature = text("edSignature");
    }
    if (value.contains(QStringLiteral("enclosureLength"))) {
        finding.enclosureLength = value.value(QStringLiteral("enclosureLength")).toLongLong();
    }
    finding.scanned = value.value(QStringLiteral("scanned")).toBool();
    if (value.contains(QStringLiteral("scannedPublicKey"))) {
        finding.scannedPublicKey = text("scannedPublicKey");
    }
    return finding;
}

// The ids come out of a std::set, so the list is in ascending order without duplicates, whatever
// order the installs were started in.
QVariantList AppModel::installingProductIDsValue() const
{
    QVariantList ids;
    for (const std::int64_t id : m_installingProductIDs) {
        ids.push_back(static_cast<qlonglong>(id));
    }
    return ids;
}

// The counterpart of installingProductIDsValue() for the set behind ProgressMark::updating; a
// product may be in one set and not in the other.
QVariantList AppModel::updatingProductIDsValue() const
{
    QVariantList ids;
    for (const std::int64_t id : m_updatingProductIDs) {
        ids.push_back(static_cast<qlonglong>(id));
    }
    return ids;
}

QString AppModel::formatText(const QString& key, const std::vector<std::string>& values) const
{
    // Line breaks first, then the values, so a value's own "\n" stays as it is.
    return qText(LocalizationKit::CLILocalization::substituteSlots(text(key).toStdString(), values));
}

// Adds or removes one product in the set that belongs to the mark. Both directions can be
// repeated: inserting an id twice or erasing an absent one leaves the set as it is, though the
// signal is still sent.
void AppModel::setProgress(std::int64_t productId, ProgressMark mark, bool inFlight)
{
    std::set<std::int64_t>* ids = nullptr;
    switch (mark) {
    // Uninstall and open carry no mark, so they leave before any set is touched and send no
    // signal.
    case ProgressMark::none:
        return;
    case ProgressMark::installing:
        ids = &m_installingProductIDs;
        break;
    case ProgressMark::updating:
        ids = &m_updatingProductIDs;
        break;
    }
    if (inFlight) {
        ids->insert(productId);
    } else {
        ids->erase(productId);
    }
    // A record member: every write notifies.
    Q_EMIT productActionsChanged();
}

// Common path of install, update, uninstall and open. For an install of product 7, id 7 enters the
// installing set at once, and a task is posted. If the gate is taken by then, the task removes 7
// again and turns the user away; otherwise runBusy() does the work and the finishing() wrapper
// removes 7 at the end.
void AppModel::startProductAction(const DorvaleCore::SoftwareProductRow& product, ProgressMark mark, QString busyKey,
                                  QString verb, bool reloads, ProductWork work)
{
    const std::int64_t id = product.productId;
    Operation operation = [this, id, verb = std::move(verb), reloads, work = std::move(work)]() -> std::function<void()> {
        // A throw here skips both the reload and the success line; finishing() then clears the
        // mark and passes the error on.
        work(m_service->software(), id);
        // The list is fetched while still on the worker, after the work, so it already reflects
        // the change. Only applying it is left to the returned closure.
        std::function<void()> reload = reloads ? reloadProductsOnWorker() : std::function<void()>();
        // The line comes after the reload's own line, which it replaces.
        return [this, id, verb, reload = std::move(reload)] {
            // Empty when the action asked for no reload, as opening does.
            if (reload) {
                reload();
            }
            // The first arg() fills %1 and the second the remaining %2: verb "install" and id 7
            // give "✓ install product 7".
            setLastActionLog(QStringLiteral("✓ %1 product %2").arg(verb).arg(id));
        };
    };
    // Set before posting, so the row shows its progress without waiting for the task to be
    // reached.
    setProgress(id, mark, true);
    post([this, id, mark, busyKey = std::move(busyKey), name = product.name, operation = std::move(operation)]() mutable {
        // Asked before runBusy() because the finishing() wrapper does not exist yet on this path:
        // the mark has to be taken back by hand, or it would stay.
        if (isBusy()) {
            setProgress(id, mark, false);
            turnAway();
            return;
        }
        // The busy text is looked up when the task runs, in the language of that moment.
        runBusy(formatText(busyKey, {name}),
                finishing(std::move(operation), [this, id, mark] { setProgress(id, mark, false); }));
    });
}

// Must be called on a worker, as the fetch happens in the call itself. The returned closure
// belongs on the GUI thread and moves the outcome out, so it is good for one call.
std::function<void()> AppModel::reloadProductsOnWorker()
{
    // Drawn before the fetch and handed to applyProducts() with the result, so the ticket marks
    // when this fetch began and not when it ended.
    const std::uint64_t ticket = takeProductTicket();
    ProductOutcome outcome = fetchProducts(*m_service, m_shutdown.get_token());
    return [this, ticket, outcome = std::move(outcome)]() mutable { applyProducts(ticket, std::move(outcome)); };
}

// The work gets the token of m_shutdown, so a stop requested there is visible to a running
// install.
void AppModel::installSoftware(const DorvaleCore::SoftwareProductRow& product)
{
    startProductAction(product, ProgressMark::installing, QStringLiteral("AppModel+Software.string"),
                       QStringLiteral("install"), true,
                       [stop = m_shutdown.get_token()](DorvaleCore::SoftwareLibraryService& software,
                                                       std::int64_t id) { software.install(id, stop); });
}

// Differs from installSoftware() only in the mark, the busy text and the verb; the call on the
// service is the same.
void AppModel::updateSoftware(const DorvaleCore::SoftwareProductRow& product)
{
    // The store's install replaces what is there with the current bundle or feed release.
    startProductAction(product, ProgressMark::updating, QStringLiteral("AppModel+Software.string-2"),
                       QStringLiteral("update"), true,
                       [stop = m_shutdown.get_token()](DorvaleCore::SoftwareLibraryService& software,
                                                       std::int64_t id) { software.install(id, stop); });
}

// Has no progress mark, so only the busy text tells that it runs. The list is reloaded afterwards
// because the removal changes the product's state.
void AppModel::uninstallSoftware(const DorvaleCore::SoftwareProductRow& product)
{
    startProductAction(product, ProgressMark::none, QStringLiteral("AppModel+Software.string-3"),
                       QStringLiteral("uninstall"), true,
                       [](DorvaleCore::SoftwareLibraryService& software, std::int64_t id) { software.uninstall(id); });
}

// Opening changes nothing in the list, so it asks for no reload and writes its line directly.
void AppModel::openSoftware(const DorvaleCore::SoftwareProductRow& product)
{
    startProductAction(product, ProgressMark::none, QStringLiteral("AppModel+Software.string-4"),
                       QStringLiteral("open"), false, [](DorvaleCore::SoftwareLibraryService& software, std::int64_t id) {
                           software.openInstalled(id);
                       });
}

// Works in two phases inside one gated operation: first the applications found by the feed scan,
// then the store products. One item's failure is recorded and the next item still gets its turn.
// With three findings of which one fails, and two store products that both succeed, the line reads
// "✗ update-all fennex=2/3 store=2/2".
void AppModel::updateAllSoftware()
{
    post([this] {
        // The targets are read when the gated body starts: the list lives on the GUI
        // thread and the feed phase does not change it.
        std::vector<std::int64_t> targets;
        for (const DorvaleCore::SoftwareProductRow& row : m_softwareProducts) {
            if (row.status == "updateAvailable") {
                targets.push_back(row.productId);
            }
        }
        runBusy(text(QStringLiteral("busy.update_all")),
                [this, targets = std::move(targets), root = m_setup.applicationRoot]() -> std::function<void()> {
                    const DorvaleCore::NativeFennexReceive::URLSessionFetcher fetcher;
                    // Outside the per-item handling below: an exception from the scan ends the
                    // whole operation before any update has begun.
                    const auto findings = DorvaleCore::FennexHostOutdated::scan(root, fetcher);
                    const DorvaleCore::URLSessionZipDownloader downloader;
                    const VarnCoreKit::DownloadEngine engine = m_service->software().downloadEngine();
                    const DorvaleCore::FennexHostInstall hostInstall(engine, downloader);
                    std::size_t feedDone = 0;
                    for (const auto& finding : findings) {
                        try {
                            hostInstall.apply(finding);
                            ++feedDone;
                        } catch (const std::exception&) {
                            // Counted; the summary gives no feed error texts.
                        }
                    }
                    std::size_t storeDone = 0;
                    std::vector<std::pair<std::int64_t, std::exception_ptr>> failures;
                    for (const std::int64_t id : targets) {
                        try {
                            m_service->software().install(id);
                            ++storeDone;
                        } catch (const std::exception&) {
                            // The exception itself is kept, with the id it belongs to, because its
                            // text depends on the language and is made later.
                            failures.emplace_back(id, std::current_exception());
                        }
                    }
                    // One reload for the whole run, also after failures, since the products that
                    // did succeed have changed the list.
                    auto reload = reloadProductsOnWorker();

                    // The two phases record failure differently: the feed phase only by a count
                    // that falls short of the findings, the store phase by its list. With nothing
                    // to update, 0 < 0 is false and the list is empty, so the line gets the ✓.
                    const bool failed = feedDone < findings.size() || !failures.empty();
                    QString line = QStringLiteral("%1 update-all fennex=%2/%3 store=%4/%5")
                                       .arg(failed ? QStringLiteral("✗") : QStringLiteral("✓"))
                                       .arg(feedDone)
                                       .arg(findings.size())
                                       .arg(storeDone)
                                       .arg(targets.size());
                    // The failures' texts are made on the GUI thread, in the window's language.
                    return [this, reload = std::move(reload), line, failures = std::move(failures)]() mutable {
                        // Each stored exception is thrown again just to reach errorText() as a
                        // std::exception. The texts are joined behind the line, as in " — #12
                        // first; #15 second".
                        QStringList errors;
                        for (const auto& [id, failure] : failures) {
                            try {
                                std::rethrow_exception(failure);
                            } catch (const std::exception& error) {
                                errors.push_back(QStringLiteral("#%1 %2").arg(id).arg(errorText(error)));
                            }
                        }
                        if (!errors.isEmpty()) {
                            line += QStringLiteral(" — ") + errors.join(QStringLiteral("; "));
                        }
                        // Comes before the summary so that the reload's own line does not replace
                        // it.
                        reload();
                        setLastActionLog(line);
                    };
                });
    });
}

// The finding is copied into both lambdas, because the caller's reference need not live until the
// posted task and its worker run. No product reload follows: this updates an application found by
// the feed scan, and the new line lets an open updates pane decide on a rescan.
void AppModel::updateFennexHost(const DorvaleCore::FennexHostOutdated::Finding& finding)
{
    post([this, finding] {
        runBusy(qText(finding.name), [this, finding]() -> std::function<void()> {
            const DorvaleCore::URLSessionZipDownloader downloader;
            const VarnCoreKit::DownloadEngine engine = m_service->software().downloadEngine();
            DorvaleCore::FennexHostInstall(engine, downloader).apply(finding);
            return [this, name = qText(finding.name)] { setLastActionLog(QStringLiteral("✓ fennex ") + name); };
        });
    });
}

// Runs in the background without the busy gate, so an inquiry can be sent while another action
// holds it. The outcome is either the service's result or an error text; both write the last
// action line before done is told.
void AppModel::submitSupportInquiry(const DorvaleCore::SoftwareProductRow& product, const QString& inquiry,
                                    bool openConsult, bool openDesk, InquiryDone done)
{
    using Outcome = std::variant<DorvaleCore::SupportInquiryService::Result, std::string>;
    // Read here, so the worker has its own copies and does not touch m_setup.
    const std::string home = m_setup.home;
    const std::string applicationRoot = m_setup.applicationRoot;
    PlatformKit::Workspace* workspace = m_setup.workspace;
    runInBackground(
        [home, applicationRoot, workspace, id = product.productId, name = product.name, text = inquiry.toStdString(),
         openConsult, openDesk]() -> Outcome {
            try {
                // Stands in when the setup has no workspace. It is declared ahead of the service
                // and so outlives it.
                CommandKit::ProcessWorkspace desktop;
                PluginKit::PluginRegistry noPlugins;
                DorvaleCore::SupportInquiryService::Host host;
                // Applications are looked for under two roots: the configured one and the
                // Applications folder in the user's home.
                host.applicationRoots = {applicationRoot, home + "/Applications"};
                const DorvaleCore::SupportInquiryService service(
                    DorvaleCore::FeedbackStore(DorvaleCore::FeedbackStore::defaultDirectory(home)), noPlugins,
                    workspace ? *workspace : desktop, host);
                return service.submit(id, name, text, "dorvale", openConsult, openDesk);
            } catch (const std::exception& error) {
                return std::string(error.what());
            }
        },
        [this, done = std::move(done)](Outcome outcome) {
            if (const auto* result = std::get_if<DorvaleCore::SupportInquiryService::Result>(&outcome)) {
                // Shows the first eight characters of the feedback ID; substr() gives the whole ID
                // if it is shorter.
                QString line = formatText(QStringLiteral("AppModel+Software.string-5"),
                                          {result->feedbackID.substr(0, 8), result->slug});
                // The consult part is added only if the service returned a room, whatever
                // openConsult asked for.
                if (result->consultRoomID) {
                    line += formatText(QStringLiteral("AppModel+Software.string-6"), {*result->consultRoomID});
                }
                setLastActionLog(line);
                // The callback is optional; nullopt tells it that the inquiry went through.
                if (done) {
                    done(std::nullopt);
                }
                return;
            }
            // The Result case has returned above, so the variant can only hold the error string
            // here.
            const std::string& error = std::get<std::string>(outcome);
            setLastActionLog(formatText(QStringLiteral("AppModel+Software.string-7"), {error}));
            if (done) {
                done(qText(error));
            }
        });
}

// Variant for callers that cannot pass a callback: it returns a request number, and
// supportInquiryFinished later carries the same number. Two inquiries in a row get n and n+1, so
// their answers can be told apart in whatever order they arrive.
int AppModel::submitSupportInquiry(const QVariantMap& product, const QString& inquiry, bool openConsult,
                                   bool openDesk)
{
    const int request = ++m_nextRequest;
    submitSupportInquiry(productRow(product), inquiry, openConsult, openDesk,
                         [this, request](std::optional<QString> error) {
                             // An invalid QVariant means success; otherwise it holds the error
                             // text.
                             Q_EMIT supportInquiryFinished(request, error ? QVariant(*error) : QVariant());
                         });
    return request;
}
