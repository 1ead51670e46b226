// What the fleet pane and the rollback sheet show: the view rules over the model's fleet
// and its rollback candidates, with every text looked up once per call.

#include "Dorvale/AppModel.h"
#include "QtText.h"

#include "DorvaleViewRules/ChipColor.h"
#include "DorvaleViewRules/Fleet.h"

#include <map>
#include <set>
#include <string>
#include <string_view>

using namespace Dorvale;
namespace Fleet = DorvaleViewRules::Fleet;

namespace {

// Turns the model's library and rollback candidates into maps of plain values for the fleet pane,
// its batch bar and the rollback sheet. The view rules choose the body, rows, actions and chips,
// while this code translates their keys and names their enum values. The methods only read model
// state, so fresh values depend on the revision that connectFleetPane raises when the fleet or the
// language changes. Handing stale apps to the build tool is the one action here.
QString bodyName(Fleet::Body body)
{
    switch (body) {
    case Fleet::Body::loading:
        return QStringLiteral("loading");
    case Fleet::Body::empty:
        return QStringLiteral("empty");
    case Fleet::Body::list:
        break;
    }
    return QStringLiteral("list");
}

// These names are what the pane receives, and remove goes out as "delete". The switch has no
// default, so a compiler can warn when a new action is left out.
QString actionName(Fleet::Action action)
{
    switch (action) {
    case Fleet::Action::open:
        return QStringLiteral("open");
    case Fleet::Action::reinstall:
        return QStringLiteral("reinstall");
    case Fleet::Action::rollback:
        return QStringLiteral("rollback");
    case Fleet::Action::remove:
        return QStringLiteral("delete");
    case Fleet::Action::install:
        break;
    }
    return QStringLiteral("install");
}

// A key missing from the map reads as an empty search or as false.
Fleet::Filter fleetFilter(const QVariantMap& filter)
{
    return {
        .search = filter.value(QStringLiteral("search")).toString().toStdString(),
        .installedOnly = filter.value(QStringLiteral("installedOnly")).toBool(),
        .versionUpdatesOnly = filter.value(QStringLiteral("versionUpdatesOnly")).toBool(),
        .sourceStaleOnly = filter.value(QStringLiteral("sourceStaleOnly")).toBool(),
    };
}

}  // namespace

void AppModel::connectFleetPane()
{
    for (auto signal : {&AppModel::fleetChanged, &AppModel::languageChanged}) {
        connect(this, signal, this, [this] {
            // Raised before the signal, so whoever reads the revision in answer to it gets the new
            // number.
            ++m_fleetPaneRevision;
            Q_EMIT fleetPaneChanged();
        });
    }
}

// The revision is not read here. Passing it in the call lets a QML binding depend on it and run
// again when it changes.
QVariantMap AppModel::fleetPane(const QVariantMap& filter, int /*revision*/) const
{
    const DorvaleCore::VarnLibraryStatus* library = m_library ? &*m_library : nullptr;
    QVariantMap pane{{QStringLiteral("body"), bodyName(Fleet::body(library))}};
    // Only the body key exists in this case, so the pane has to check it before it reads the
    // others.
    if (library == nullptr) {
        return pane;
    }
    pane.insert(QStringLiteral("summaryLine"), qText(library->summaryLine()));
    pane.insert(QStringLiteral("rootLine"), qText(Fleet::rootLine(library->repoRoot)));
    pane.insert(QStringLiteral("staleCount"),
                formatted(QStringLiteral("fleet.stale_count"), {QString::number(library->sourceStaleCount()),
                                                                QString::number(library->versionUpdateCount())}));

    // The keys are views that own no text, so what they point to must last until this call ends.
    std::map<std::string_view, QString> texts;
    const auto lookUp = [&](std::string_view key) -> const QString& {
        auto found = texts.find(key);
        if (found == texts.end()) {
            found = texts.emplace(key, text(qText(key))).first;
        }
        // The reference stays valid while further texts are added, as a std::map does not move its
        // elements.
        return found->second;
    };
    QVariantList rows;
    // The rules return positions in library->apps, not copies, so the list must not change during
    // the loop.
    for (const std::size_t i : Fleet::filtered(library->apps, fleetFilter(filter))) {
        const DorvaleCore::VarnLibraryApp& app = library->apps[i];
        const QString name = qText(app.displayName);
        const auto candidates = m_fleetRollbacks.find(app.id);
        QVariantList actions;
        // An app that no look-up has covered counts as having 0 candidates.
        for (const Fleet::Action action :
             Fleet::rowActions(app, candidates == m_fleetRollbacks.end() ? 0 : candidates->second.size())) {
            const auto labelKey = Fleet::accessibilityKey(action);
            // The title is the same for each row and comes from the cache. The label may hold the
            // app's name, so it is formatted per row; an action without a label key uses its title
            // for both.
            actions.append(QVariantMap{
                {QStringLiteral("name"), actionName(action)},
                {QStringLiteral("title"), lookUp(Fleet::titleKey(action))},
                {QStringLiteral("label"), labelKey ? formatted(qText(*labelKey), {name}) : lookUp(Fleet::titleKey(action))},
            });
        }
        QVariantMap row{
            {QStringLiteral("id"), qText(app.id)},
            {QStringLiteral("displayName"), name},
            {QStringLiteral("summary"), qText(app.summary)},
            {QStringLiteral("installed"), app.installed},
            {QStringLiteral("installable"), app.installable},
            {QStringLiteral("versionUpdate"), app.versionUpdate},
            {QStringLiteral("sourceStale"), app.sourceStale},
            {QStringLiteral("actions"), actions},
        };
        // A row without a chip has no such key at all, which QML reads as undefined.
        if (const auto chip = Fleet::chip(app)) {
            row.insert(QStringLiteral("chip"),
                       QVariantMap{{QStringLiteral("text"), lookUp(chip->key)},
                                   {QStringLiteral("tint"), qText(DorvaleViewRules::chipColorName(chip->color))}});
        }
        rows.append(row);
    }
    pane.insert(QStringLiteral("rows"), rows);
    return pane;
}

QVariantMap AppModel::fleetBatch(const QVariantMap& filter, const QStringList& selected, bool busy,
                                 int /*revision*/) const
{
    // A set, so an id ticked twice counts once: "a", "b", "a" gives 2 in the count text. The count
    // and the enabled flag follow the ticks, whereas the ids also pass through the filter.
    std::set<std::string> ticked;
    for (const QString& id : selected) {
        ticked.insert(id.toStdString());
    }
    QStringList ids;
    if (m_library) {
        for (const std::string& id : Fleet::batchSet(m_library->apps, fleetFilter(filter), ticked)) {
            ids.append(qText(id));
        }
    }
    return {
        {QStringLiteral("ids"), ids},
        {QStringLiteral("enabled"), Fleet::batchEnabled(ticked, busy)},
        {QStringLiteral("countText"),
         formatted(QStringLiteral("common.count_selected"), {QString::number(ticked.size())})},
    };
}

void AppModel::handOffToBuildTool()
{
    // The hand-off line is composed when the continuation runs, so it uses the language current at
    // that moment.
    openValidationToolThen(qText(Fleet::handOffTool), [this] {
        // Last, so that a failure to open the tool does not hide where stale apps went.
        setLastActionLog(qText(Fleet::handOffLine([this](const std::string& key) {
            return text(qText(key)).toStdString();
        })));
    });
}

// Reads stored candidates and starts no look-up. The name comes from the caller, so the title is
// complete even when the app has no entry and the rows stay empty.
QVariantMap AppModel::rollbackSheet(const QString& appId, const QString& displayName, int /*revision*/) const
{
    QVariantList rows;
    const auto found = m_fleetRollbacks.find(appId.toStdString());
    if (found != m_fleetRollbacks.end()) {
        for (const DorvaleCore::VarnRollbackVersion& candidate : found->second) {
            rows.append(QVariantMap{
                {QStringLiteral("version"), qText(candidate.version)},
                {QStringLiteral("bundlePath"), qText(candidate.bundlePath)},
                {QStringLiteral("source"), qText(candidate.source)},
                {QStringLiteral("caption"), qText(Fleet::candidateCaption(candidate))},
            });
        }
    }
    return {
        {QStringLiteral("title"), formatted(QStringLiteral("validation.rollback_title"), {displayName})},
        {QStringLiteral("rows"), rows},
    };
}
