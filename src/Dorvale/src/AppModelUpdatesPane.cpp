// The updates pane's state (store updates, in-app hosts with a newer build and, in
// developer mode, the four piles) with the rules applied and every text looked up, and
// the scans of the applications root.

#include "Dorvale/AppModel.h"
#include "QtText.h"

#include "DorvaleCore/FleetFreshnessDelegate.h"
#include "DorvaleCore/URLSessionFetcher.h"

#include <algorithm>
#include <string_view>
#include <utility>

using namespace Dorvale;
namespace Updates = DorvaleViewRules::Updates;

// updatesPane() is computed anew on each read, so every signal whose state it uses is forwarded to
// updatesPaneChanged. A new input to the pane needs its signal added here, or the pane keeps
// showing old values. The scanned hosts are not in the list because scanFennexHosts() sends the
// signal itself.
void AppModel::connectUpdatesPane()
{
    for (auto signal : {&AppModel::softwareProductsChanged, &AppModel::softwareErrorChanged, &AppModel::libraryChanged,
                        &AppModel::shipQueuePileChanged, &AppModel::showDeveloperToolsChanged,
                        &AppModel::languageChanged}) {
        connect(this, signal, this, &AppModel::updatesPaneChanged);
    }
    // The model's actions write the line when they end, so a shown pane's hosts are
    // scanned again after each update or hand-off; an unchanged line is no change.
    connect(this, &AppModel::lastActionLogChanged, this, [this] {
        // Stores the new line and yields the one before it in a single step. This happens even
        // with no pane shown, so the next comparison starts from the latest line.
        const QString previous = std::exchange(m_updatesLogSeen, m_lastActionLog);
        if (m_updatesPanesShown > 0 &&
            Updates::rescanAfterLogChange(previous.toStdString(), m_lastActionLog.toStdString(), showDeveloperTools())) {
            scanFennexHosts();
        }
    });
}

// Builds the whole pane from the current state without changing any. The store rows are there in
// both modes; host rows and piles are filled only in developer mode and are empty lists otherwise.
QVariantMap AppModel::updatesPane() const
{
    const bool developerMode = showDeveloperTools();
    // These are indexes into m_softwareProducts. They are used on softwareProductsValue() below,
    // so that list must keep the same length and order.
    const std::vector<std::size_t> storeUps = Updates::storeUpdates(m_softwareProducts);
    const QVariantList products = softwareProductsValue();
    QVariantList storeRows;
    for (const std::size_t index : storeUps) {
        storeRows.push_back(products.at(static_cast<qsizetype>(index)));
    }
    QVariantList hostRows;
    // Rows from an earlier scan may still be held after developer mode is switched off; this test
    // keeps them out of the pane and out of its count.
    if (developerMode) {
        for (const DorvaleCore::FennexHostOutdated::Finding& finding : m_fennexRows) {
            hostRows.push_back(QVariantMap{
                {QStringLiteral("finding"), fennexFindingValue(finding)},
                // Read from bundles on disk: anyone's text.
                {QStringLiteral("bundleID"), oneLineText(finding.bundleID)},
                {QStringLiteral("name"), oneLineText(finding.name)},
                {QStringLiteral("builds"),
                 oneLineText(Updates::buildsLine(finding.installedBuild, finding.publishedBuild))},
            });
        }
    }
    // Counts the rows shown, not those held: two store updates and three hosts give 5 in developer
    // mode and 2 outside it.
    const auto total = static_cast<qsizetype>(storeRows.size() + hostRows.size());
    QVariantMap pane{
        {QStringLiteral("developerMode"), developerMode},
        {QStringLiteral("storeError"), m_softwareError ? QVariant(blockText(*m_softwareError)) : QVariant()},
        {QStringLiteral("showsEmpty"), Updates::showsEmptyText(storeUps.size(), static_cast<std::size_t>(hostRows.size()),
                                                                m_softwareError.has_value())},
        {QStringLiteral("countLine"), formatted(QStringLiteral("common.count"), {QString::number(total)})},
        {QStringLiteral("storeRows"), storeRows},
        {QStringLiteral("hostRows"), hostRows},
        {QStringLiteral("pilesIdentifier"), qText(Updates::pilesIdentifier())},
    };
    QVariantList piles;
    if (developerMode) {
        // Without a library status the stale count is 0.
        const std::size_t stale = m_library ? m_library->sourceStaleCount() : 0;
        const auto rules = Updates::piles(static_cast<std::size_t>(storeUpdateCount()), m_fennexRows.size(), stale,
                                          m_shipQueuePile);
        for (std::size_t index = 0; index < rules.size(); ++index) {
            const Updates::Pile& pile = rules[index];
            const QString title = text(qText(pile.titleKey));
            QString help = text(qText(pile.helpKey));
            // The queue's help text is wrapped in a second one that adds the failed and running
            // numbers.
            if (pile.action == Updates::PileAction::openQueue) {
                help = formatted(qText(Updates::queueHelpKey), {help, QString::number(m_shipQueuePile.failed),
                                                                QString::number(m_shipQueuePile.running)});
            }
            // The index is what pressUpdatesPile() expects back. The identifier is made from the
            // title already looked up, so it follows the language.
            piles.push_back(QVariantMap{
                {QStringLiteral("index"), static_cast<int>(index)},
                {QStringLiteral("title"), title},
                {QStringLiteral("identifier"), QString::fromStdString(Updates::pileIdentifier(title.toStdString()))},
                {QStringLiteral("countText"), QString::number(pile.count)},
                {QStringLiteral("dimmed"), pile.dimmed},
                {QStringLiteral("help"), help},
                {QStringLiteral("button"), pile.buttonKey ? text(qText(*pile.buttonKey)) : QString()},
            });
        }
    }
    pane.insert(QStringLiteral("piles"), piles);
    return pane;
}

// Counts shown panes, so each call needs its updatesPaneHidden(). While the count is 0, changes of
// the action line start no scan.
void AppModel::updatesPaneShown()
{
    ++m_updatesPanesShown;
    // The line as it is now is where changes are counted from.
    m_updatesLogSeen = m_lastActionLog;
    scanFennexHosts();
}

void AppModel::updatesPaneHidden()
{
    // Held at zero: after one hide too many the count would be -1, the next show would bring it
    // only to 0, and that visible pane would not be rescanned.
    m_updatesPanesShown = std::max(0, m_updatesPanesShown - 1);
}

// Scans on the long lane and leaves the old rows in place until a result arrives. Outside
// developer mode it does nothing.
void AppModel::scanFennexHosts()
{
    if (!showDeveloperTools()) {
        return;
    }
    const std::uint64_t ticket = m_fennexScans.start();
    runInBackground(
        [root = m_setup.applicationRoot] {
            const DorvaleCore::NativeFennexReceive::URLSessionFetcher fetcher;
            return DorvaleCore::FennexHostOutdated::scan(root, fetcher);
        },
        [this, ticket](std::vector<DorvaleCore::FennexHostOutdated::Finding> findings) {
            // A result counts only if its ticket is still accepted and the rows differ, so a scan
            // that finds the same hosts does not redraw the pane.
            if (m_fennexScans.keep(ticket) && findings != m_fennexRows) {
                m_fennexRows = std::move(findings);
                Q_EMIT updatesPaneChanged();
            }
        },
        {}, Lane::long_);
}

void AppModel::pressUpdatesPile(int index)
{
    // The negative test has to come before the cast to std::size_t, which would turn -1 into a
    // huge index.
    if (index < 0 || !showDeveloperTools()) {
        return;
    }
    // A hand-off to the build tool is not gated, but its line would go unseen behind
    // the running one: every pile's press waits for the gate alike.
    if (m_isBusy) {
        turnAway();
        return;
    }
    // Uses the same four inputs as updatesPane(), so an index refers to the same pile as long as
    // the state has not changed in between. An index without an action comes back empty and is
    // ignored.
    const std::size_t stale = m_library ? m_library->sourceStaleCount() : 0;
    const auto action = Updates::pressedPile(static_cast<std::size_t>(index), static_cast<std::size_t>(storeUpdateCount()),
                                             m_fennexRows.size(), stale, m_shipQueuePile);
    if (!action) {
        return;
    }
    const QString buildTool = qText(DorvaleCore::FleetFreshnessDelegate::ownerCLI);
    switch (*action) {
    case Updates::PileAction::updateAll:
        updateAllSoftware();
        return;
    case Updates::PileAction::handOffReinstall:
        // The message is written from the callback handed over with the tool's name, not straight
        // after the call.
        openValidationToolThen(buildTool, [this] {
            setLastActionLog(QString::fromStdString(DorvaleCore::FleetFreshnessDelegate::staleOnlyHandoffMessage()));
        });
        return;
    case Updates::PileAction::openQueue:
        // The path is copied now, since m_shipQueuePile may have changed by the time the callback
        // runs.
        openValidationToolThen(buildTool, [this, path = QString::fromStdString(m_shipQueuePile.path)] {
            setLastActionLog(formatted(qText(Updates::queueHandoffKey), {path}));
        });
        return;
    }
}
