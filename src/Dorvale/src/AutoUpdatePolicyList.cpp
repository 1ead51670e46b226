/*
 * Holds the automatic update settings of the library's applications as rows and changes them
 * through AutoUpdatePolicyService. Each change is a function given to run(), which applies it in
 * the background and then takes a new snapshot, so the rows show what the service reports and not
 * what was asked for. A model has to be set first; without one, run() returns and sends no signal.
 */
#include "AutoUpdatePolicyList.h"

#include "DorvaleCore/AutoUpdatePolicyService.h"

#include "PlatformKit/FileSystem.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>

using namespace Dorvale;
using DorvaleCore::AutoUpdatePolicyService;

namespace {

// Both parts can be set at once: a failed change still comes back with the current rows.
struct Outcome {
    std::vector<DorvaleCore::AutoUpdateAppPolicy> rows;
    std::optional<std::string> failure;
};

}  // namespace

void AutoUpdatePolicyList::setModel(AppModel* model)
{
    // Setting a model does not load any rows; that takes a reload().
    if (model != m_model) {
        m_model = model;
        Q_EMIT modelChanged();
    }
}

QVariantList AutoUpdatePolicyList::rows() const
{
    QVariantList list;
    for (const DorvaleCore::AutoUpdateAppPolicy& row : m_rows) {
        list.push_back(QVariantMap{{QStringLiteral("bundleID"), QString::fromStdString(row.bundleID)},
                                   {QStringLiteral("displayName"), QString::fromStdString(row.displayName)},
                                   {QStringLiteral("automaticChecks"), row.automaticChecks}});
    }
    return list;
}

int AutoUpdatePolicyList::minimumHours()
{
    return static_cast<int>(AutoUpdatePolicyService::minimumHours);
}

int AutoUpdatePolicyList::maximumHours()
{
    return static_cast<int>(AutoUpdatePolicyService::maximumHours);
}

int AutoUpdatePolicyList::defaultHours()
{
    return static_cast<int>(AutoUpdatePolicyService::defaultHours);
}

void AutoUpdatePolicyList::run(Change change)
{
    if (!m_model) {
        return;
    }
    // The application list as the model holds it now; no library status: none.
    std::vector<DorvaleCore::VarnLibraryApp> apps;
    if (m_model->library()) {
        apps = m_model->library()->apps;
    }
    const std::string folder = PlatformKit::appendingPathComponent(m_model->setup().home, "Library/Preferences");
    m_model->runInBackground(
        [apps = std::move(apps), rows = m_rows, folder, change = std::move(change)] {
            const AutoUpdatePolicyService policy(folder);
            Outcome outcome;
            try {
                // Empty for reload(), which wants just the snapshot.
                if (change) {
                    change(policy, apps, rows);
                }
            } catch (const std::exception& error) {
                outcome.failure = error.what();
            }
            // Taken after the catch, so it also shows what a change did before it failed.
            outcome.rows = policy.snapshot(apps);
            return outcome;
        },
        [this, guard = QPointer<AutoUpdatePolicyList>(this)](Outcome outcome) {
            // The list may be destroyed while the worker runs; this must be tested before any
            // member is used.
            if (!guard) {
                return;
            }
            // The model is tested again because setModel() may have cleared it since the start.
            if (outcome.failure && m_model) {
                m_model->setLastActionLog(QStringLiteral("✗ ") + QString::fromStdString(*outcome.failure));
            }
            m_rows = std::move(outcome.rows);
            Q_EMIT rowsChanged();
            Q_EMIT applied();
        });
}

void AutoUpdatePolicyList::reload()
{
    run({});
}

void AutoUpdatePolicyList::setAll(bool enabled)
{
    run([enabled](const AutoUpdatePolicyService& policy, const auto& apps, const auto&) { policy.setAll(apps, enabled); });
}

void AutoUpdatePolicyList::setAutomaticChecks(const QString& bundleID, bool enabled)
{
    run([id = bundleID.toStdString(), enabled](const AutoUpdatePolicyService& policy, const auto&, const auto&) {
        policy.setAutomaticChecks(id, enabled);
    });
}

void AutoUpdatePolicyList::applyInterval(int hours)
{
    // Values outside the service's limits move to the nearest one, so 0 hours becomes minimumHours
    // if that is above 0.
    const std::int64_t kept = std::clamp<std::int64_t>(hours, AutoUpdatePolicyService::minimumHours,
                                                       AutoUpdatePolicyService::maximumHours);
    run([kept](const AutoUpdatePolicyService& policy, const auto&, const auto& rows) {
        // Goes over the rows held when run() was called, so before the first reload there is
        // nothing to change. A throw stops the loop, and the rows before it keep the new interval.
        for (const DorvaleCore::AutoUpdateAppPolicy& row : rows) {
            policy.setCheckIntervalHours(row.bundleID, kept);
        }
    });
}
