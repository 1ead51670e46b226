// The developer's fleet: one lifecycle action on one app, batches, rollbacks, and what
// the fleet pane and the rollback sheet show.

#include "Dorvale/AppModel.h"
#include "QtText.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <vector>

using namespace Dorvale;

namespace {

// Runs lifecycle actions on the developer's apps and keeps the rollback versions found for them.
// Single actions go through runFleetAction and batches through runFleetBatch; both do the work
// behind the busy gate, turn the results into one log line and write it after any refresh.
// Rollback look-ups run apart from that gate, carry a running number and fill m_fleetRollbacks,
// which fleetValue() and rollbackCandidates() read without asking the service.
constexpr const char* buildConfiguration = "release";

QString mark(bool ok)
{
    return ok ? QStringLiteral("✓") : QStringLiteral("✗");
}

// The bundlePath put in here is what rollbackFleet reads back from the chosen candidate, so the
// two must agree on the key.
QVariantList candidateValues(const std::vector<DorvaleCore::VarnRollbackVersion>& candidates)
{
    QVariantList values;
    for (const DorvaleCore::VarnRollbackVersion& candidate : candidates) {
        values.push_back(QVariantMap{
            {QStringLiteral("version"), qText(candidate.version)},
            {QStringLiteral("bundlePath"), qText(candidate.bundlePath)},
            {QStringLiteral("source"), qText(candidate.source)},
        });
    }
    return values;
}

/// The lifecycle service answers with results and never throws; should anything throw
/// all the same, it is a failed result, so the gate still opens.
template <typename Call>
auto guarded(Call call, const std::string& action) -> std::vector<DorvaleCore::VarnLifecycleResult>
{
    try {
        return call();
    } catch (const std::exception& error) {
        // The app id stays empty and so differs from the "*" of a batch summary: a batch that
        // throws is counted as ok=0 fail=1. Exactly one result comes back, which runFleetAction
        // relies on.
        return {{.ok = false, .action = action, .appID = {}, .message = error.what(), .log = {}}};
    }
}

}  // namespace

QVariant AppModel::fleetValue() const
{
    // An invalid value tells "no library yet" from a library that has no apps.
    if (!m_library) {
        return {};
    }
    QVariantList apps;
    for (const DorvaleCore::VarnLibraryApp& app : m_library->apps) {
        // An app not looked up yet and one without older versions both show an empty list.
        const auto found = m_fleetRollbacks.find(app.id);
        apps.push_back(QVariantMap{
            {QStringLiteral("id"), qText(app.id)},
            {QStringLiteral("displayName"), qText(app.displayName)},
            {QStringLiteral("summary"), qText(app.summary)},
            {QStringLiteral("installed"), app.installed},
            {QStringLiteral("installable"), app.installable},
            {QStringLiteral("versionUpdate"), app.versionUpdate},
            {QStringLiteral("sourceStale"), app.sourceStale},
            {QStringLiteral("rollbackCandidates"),
             found == m_fleetRollbacks.end() ? QVariantList() : candidateValues(found->second)},
        });
    }
    return QVariantMap{
        {QStringLiteral("summaryLine"), qText(m_library->summaryLine())},
        {QStringLiteral("repoRoot"), m_library->repoRoot ? QVariant(qText(*m_library->repoRoot)) : QVariant()},
        {QStringLiteral("sourceStaleCount"), static_cast<qlonglong>(m_library->sourceStaleCount())},
        {QStringLiteral("versionUpdateCount"), static_cast<qlonglong>(m_library->versionUpdateCount())},
        {QStringLiteral("apps"), apps},
    };
}

QString AppModel::fleetDisplayName(const std::string& appId) const
{
    if (m_library) {
        const auto found = std::find_if(m_library->apps.begin(), m_library->apps.end(),
                                        [&](const DorvaleCore::VarnLibraryApp& app) { return app.id == appId; });
        if (found != m_library->apps.end()) {
            return qText(found->displayName);
        }
    }
    // The id stands in for the name while no library is loaded or the app is not in it, so the
    // busy text still names something.
    return qText(appId);
}

void AppModel::install(const QString& appId)
{
    // The two flags at the end ask for the action's name in the log line and for a refresh before
    // that line is written.
    runFleetAction(
        formatted(QStringLiteral("AppModel+Fleet.string"), {fleetDisplayName(appId.toStdString())}),
        [id = appId.toStdString()](const DorvaleCore::AppLifecycleService& fleet) {
            return fleet.install(id, buildConfiguration);
        },
        true, true);
}

void AppModel::update(const QString& appId)
{
    runFleetAction(
        formatted(QStringLiteral("AppModel+Fleet.string-2"), {fleetDisplayName(appId.toStdString())}),
        [id = appId.toStdString()](const DorvaleCore::AppLifecycleService& fleet) {
            return fleet.update(id, buildConfiguration);
        },
        false, true);
}

void AppModel::uninstall(const QString& appId)
{
    runFleetAction(
        formatted(QStringLiteral("AppModel+Fleet.string-3"), {fleetDisplayName(appId.toStdString())}),
        [id = appId.toStdString()](const DorvaleCore::AppLifecycleService& fleet) { return fleet.uninstall(id, true); },
        false, true);
}

// Opening is the one single action without a refresh: its line is logged and the gate released
// straight away.
void AppModel::openApp(const QString& appId)
{
    runFleetAction(
        formatted(QStringLiteral("AppModel+Fleet.string-4"), {fleetDisplayName(appId.toStdString())}),
        [id = appId.toStdString()](const DorvaleCore::AppLifecycleService& fleet) { return fleet.open(id); }, false,
        false);
}

// Expects a map as candidateValues builds it; a missing bundlePath key would reach the service as
// an empty path.
void AppModel::rollbackFleet(const QString& appId, const QVariantMap& candidate)
{
    // The bundle path names the candidate; its version alone may name two.
    runFleetAction(
        formatted(QStringLiteral("AppModel+Fleet.string-7"),
                  {fleetDisplayName(appId.toStdString()), candidate.value(QStringLiteral("version")).toString()}),
        [id = appId.toStdString(), path = candidate.value(QStringLiteral("bundlePath")).toString().toStdString()](
            const DorvaleCore::AppLifecycleService& fleet) { return fleet.rollback(id, path); },
        false, true);
}

void AppModel::batchInstallFleet(const QStringList& appIds)
{
    std::vector<std::string> ids;
    for (const QString& id : appIds) {
        ids.push_back(id.toStdString());
    }
    // The number in the busy text is that of the ids handed in, with duplicates counted.
    runFleetBatch(formatted(QStringLiteral("AppModel+Fleet.string-5"), {QString::number(ids.size())}), "batch-install",
                  [ids](const DorvaleCore::AppLifecycleService& fleet) {
                      return fleet.batchInstall(ids, buildConfiguration);
                  });
}

void AppModel::batchUninstallFleet(const QStringList& appIds)
{
    std::vector<std::string> ids;
    for (const QString& id : appIds) {
        ids.push_back(id.toStdString());
    }
    runFleetBatch(formatted(QStringLiteral("AppModel+Fleet.string-6"), {QString::number(ids.size())}),
                  "batch-uninstall",
                  [ids](const DorvaleCore::AppLifecycleService& fleet) { return fleet.batchUninstall(ids, true); });
}

void AppModel::runFleetAction(
    const QString& busyText,
    std::function<DorvaleCore::VarnLifecycleResult(const DorvaleCore::AppLifecycleService&)> call, bool withAction,
    bool thenRefresh)
{
    const DorvaleCore::AppLifecycleService* fleet = &m_service->lifecycle();
    runBusyThen(busyText, [this, fleet, call = std::move(call), withAction, thenRefresh] {
        // The single result is wrapped in a vector to share guarded with the batches. A normal
        // return and a caught exception both give one element, so front() is valid.
        const DorvaleCore::VarnLifecycleResult result =
            guarded([&] { return std::vector<DorvaleCore::VarnLifecycleResult>{call(*fleet)}; }, "fleet").front();
        QString line = mark(result.ok) + QStringLiteral(" fleet ");
        // With the flag an action named "install" reads "✓ fleet install" and the message; without
        // it the message follows "fleet" directly.
        if (withAction) {
            line += qText(result.action) + QStringLiteral(" ");
        }
        line += qText(result.message);
        return [this, line, thenRefresh](const Done& done) {
            // Each branch leads to done once; a path that left it out would keep the model busy.
            if (!thenRefresh) {
                setLastActionLog(line);
                done();
                return;
            }
            // After the refresh: its store line must not hide the action's outcome.
            refreshThen([this, line, done] {
                setLastActionLog(line);
                done();
            });
        };
    });
}

void AppModel::runFleetBatch(
    const QString& busyText, const std::string& action,
    std::function<std::vector<DorvaleCore::VarnLifecycleResult>(const DorvaleCore::AppLifecycleService&)> call)
{
    const DorvaleCore::AppLifecycleService* fleet = &m_service->lifecycle();
    runBusyThen(busyText, [this, fleet, action, call = std::move(call)] {
        const std::vector<DorvaleCore::VarnLifecycleResult> results = guarded([&] { return call(*fleet); }, action);
        // An empty batch gets one summary result of the service's own: not a success.
        const bool summaryOnly = results.size() == 1 && results.front().appID == "*";
        const auto successes =
            summaryOnly ? 0 : std::count_if(results.begin(), results.end(), [](const auto& r) { return r.ok; });
        // Five results of which three are ok give "✗ fleet batch-install ok=3 fail=2". A lone
        // summary gives ok=0 fail=0, which is why the mark must test summaryOnly as well as the
        // failures.
        const auto failures = summaryOnly ? 0 : static_cast<long>(results.size()) - successes;
        QString line = mark(!summaryOnly && failures == 0) + QStringLiteral(" fleet ") + qText(action)
            + QStringLiteral(" ok=%1 fail=%2").arg(successes).arg(failures);
        if (summaryOnly) {
            line += QStringLiteral(" — ") + qText(results.front().message);
        }
        return [this, line](const Done& done) {
            refreshThen([this, line, done] {
                setLastActionLog(line);
                done();
            });
        };
    });
}

// Answers from the last look-up only. A caller wanting fresh versions calls
// lookUpRollbackCandidates and reads again on rollbackCandidatesLoaded.
QVariantList AppModel::rollbackCandidates(const QString& appId) const
{
    const auto found = m_fleetRollbacks.find(appId.toStdString());
    return found == m_fleetRollbacks.end() ? QVariantList() : candidateValues(found->second);
}

void AppModel::lookUpRollbackCandidates(const QString& appId)
{
    lookUpFleetRollbacks(appId.toStdString());
}

// With an id it asks about that app alone, installed or not. Without one it covers the installed
// apps of the library, and with no library the empty result clears the stored map.
void AppModel::lookUpFleetRollbacks(std::optional<std::string> appId)
{
    std::vector<std::string> ids;
    if (appId) {
        ids.push_back(*appId);
    } else if (m_library) {
        for (const DorvaleCore::VarnLibraryApp& app : m_library->apps) {
            if (app.installed) {
                ids.push_back(app.id);
            }
        }
    }
    // Both kinds of look-up draw from one counter, so their numbers can be compared.
    const std::uint64_t lookup = ++m_rollbackLookups;
    const DorvaleCore::AppLifecycleService* fleet = &m_service->lifecycle();
    using Found = std::map<std::string, std::vector<DorvaleCore::VarnRollbackVersion>>;
    runInBackground(
        [fleet, ids] {
            Found found;
            for (const std::string& id : ids) {
                // Every id asked for gets an entry, even with no versions, so a look-up for one
                // app returns exactly one element for the merge below to take.
                found[id] = fleet->rollbackCandidates(id);
            }
            return found;
        },
        [this, lookup, whole = !appId](Found found) {
            // If look-up 4 asks about one app and whole look-up 5 ends first, 4 is not above 5 and
            // is dropped, as it could bring back an app that has left the list. A later look-up 6
            // passes and is merged.
            if (lookup > m_lastWholeRollbackLookup) {
                if (whole) {
                    // The apps of the new list only: nothing of a removed app stays.
                    m_lastWholeRollbackLookup = lookup;
                } else {
                    // The merge works on a copy, so setFleetRollbacks can still compare the old
                    // map with the new one.
                    Found merged = m_fleetRollbacks;
                    merged.insert_or_assign(found.begin()->first, std::move(found.begin()->second));
                    found = std::move(merged);
                }
                setFleetRollbacks(std::move(found));
            }
            // Sent for a dropped look-up too, so a sheet waiting for its answer does not wait for
            // ever.
            Q_EMIT rollbackCandidatesLoaded();
        });
}

void AppModel::setFleetRollbacks(std::map<std::string, std::vector<DorvaleCore::VarnRollbackVersion>> rollbacks)
{
    // fleetChanged makes the fleet pane build its rows again, so equal results stay silent.
    if (rollbacks != m_fleetRollbacks) {
        m_fleetRollbacks = std::move(rollbacks);
        Q_EMIT fleetChanged();
    }
}
