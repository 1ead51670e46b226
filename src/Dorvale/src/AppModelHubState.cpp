// The hub window's derived state: the sidebar, its badges and the apps pane's catalogue,
// computed by the view rules from the model's members so that QML only lays out.

#include "Dorvale/AppModel.h"
#include "QtText.h"

#include "DorvaleCore/CatalogShelfPolicyReader.h"
#include "DorvaleCore/DorvalePaths.h"
#include "DorvaleCore/ProductRuntimeKind.h"
#include "DorvaleViewRules/Hub.h"
#include "DorvaleViewRules/ProductActions.h"
#include "DorvaleViewRules/SoftwareCatalog.h"
#include "DorvaleViewRules/SoftwarePane.h"
#include "LocalizationKit/CLILocalization.h"

#include <array>
#include <unordered_map>

using namespace Dorvale;
namespace Hub = DorvaleViewRules::Hub;
namespace ProductActions = DorvaleViewRules::ProductActions;
namespace SoftwareCatalog = DorvaleViewRules::SoftwareCatalog;
namespace SoftwarePane = DorvaleViewRules::SoftwarePane;
using DorvaleViewRules::ChipColor;

namespace {

// The switch has no default on purpose of coverage: a compiler that warns about unhandled
// enumerators can point here when an area is added. Until a case exists for it, such a value
// leaves the switch and gives an empty name.
QString areaName(ProductActions::Area area)
{
    switch (area) {
    case ProductActions::Area::installing:
        return QStringLiteral("installing");
    case ProductActions::Area::updating:
        return QStringLiteral("updating");
    case ProductActions::Area::installed:
        return QStringLiteral("installed");
    case ProductActions::Area::install:
        return QStringLiteral("install");
    case ProductActions::Area::noBundle:
        return QStringLiteral("noBundle");
    }
    return {};
}

// An empty string stands for "no runtime chosen" and becomes nullopt before the parser sees it.
// This is the counterpart of runtimeRaw, which writes nullopt back as an empty string, so the
// absence of a choice survives the round trip through QML.
std::optional<DorvaleCore::ProductRuntimeKind> runtimeKind(const QString& raw)
{
    if (raw.isEmpty()) {
        return std::nullopt;
    }
    return DorvaleCore::productRuntimeKindFromRawValue(raw.toStdString());
}

QString runtimeRaw(const std::optional<DorvaleCore::ProductRuntimeKind>& kind)
{
    return kind ? qText(DorvaleCore::rawValue(*kind)) : QString();
}

}  // namespace

// Call this once per model. The connections are plain ones, so a second call would add them again
// and every source signal would then be answered twice.
void AppModel::connectHubState()
{
    // The list deduces one element type, so each signal in it must share the same member pointer
    // type; a signal with other parameters needs its own connect.
    for (auto signal : {&AppModel::accountChanged, &AppModel::softwareProductsChanged, &AppModel::libraryChanged,
                        &AppModel::preShipStateChanged, &AppModel::showDeveloperToolsChanged,
                        &AppModel::languageChanged}) {
        connect(this, signal, this, &AppModel::hubStateChanged);
    }
    for (auto signal : {&AppModel::accountChanged, &AppModel::softwareProductsChanged, &AppModel::softwareErrorChanged,
                        &AppModel::languageChanged, &AppModel::productActionsChanged}) {
        connect(this, signal, this, [this] {
            // The revision rises before the signal goes out, so a handler that reads it already
            // sees the new number. One accountChanged therefore gives one hubStateChanged and,
            // separately, one step of this revision.
            ++m_catalogueRevision;
            Q_EMIT catalogueChanged();
        });
    }
}

// The order is installing first, updating second. softwareCatalog unpacks the pair by position and
// both halves are bool, so swapping them here would still compile and mix up the two states.
std::pair<bool, bool> AppModel::runningProductActions(std::int64_t productId) const
{
    return {m_installingProductIDs.contains(productId), m_updatingProductIDs.contains(productId)};
}

QVariantMap AppModel::heroInfo(qint64 productId, int /*revision*/) const
{
    // Bytes that did not decode are kept as the cache's rule says, but never handed to a
    // view that would only fail to decode them again on every card it builds.
    const qsizetype bytes = m_heroUndecodable.contains(productId) ? 0 : m_heroImages.sizeOf(productId);
    // An id still marked as loading but already cached counts as loaded.
    return {{QStringLiteral("byteCount"), static_cast<qlonglong>(bytes)},
            {QStringLiteral("loading"), bytes == 0 && m_heroLoading.contains(productId)}};
}

// Without an account the answer is false, and so it is for an account in any session state other
// than signedIn.
bool AppModel::signedIn() const
{
    return m_account && m_account->session == DorvaleCore::VarnAccountSessionState::signedIn;
}

// The groups and their sections keep the order the view rule gives them. Titles are resolved
// through text() on each call, so the list has to be read again after a language change as well as
// after a developer tools change.
QVariantList AppModel::hubSidebarGroups() const
{
    QVariantList groups;
    for (const Hub::SidebarGroup& group : Hub::sidebarGroups(showDeveloperTools())) {
        QVariantList sections;
        for (const Hub::Section section : group.sections) {
            sections.push_back(QVariantMap{
                {QStringLiteral("id"), qText(Hub::rawValue(section))},
                {QStringLiteral("title"), text(QString::fromStdString(Hub::titleKey(section)))},
                {QStringLiteral("icon"), qText(Hub::iconName(section))},
            });
        }
        groups.push_back(QVariantMap{{QStringLiteral("title"), text(qText(group.titleKey))},
                                     {QStringLiteral("sections"), sections}});
    }
    return groups;
}

// A section without a badge gets no entry at all rather than an empty string, so readers must
// expect missing keys. The keys are the same raw section values that hubSidebarGroups hands out as
// ids, which is how a badge finds its row.
QVariantMap AppModel::hubBadges() const
{
    Hub::BadgeInputs inputs;
    // With no account the session keeps whatever BadgeInputs starts with.
    if (m_account) {
        inputs.session = m_account->session;
    }
    inputs.productCount = m_softwareProducts.size();
    inputs.storeUpdateCount = static_cast<std::size_t>(storeUpdateCount());
    inputs.developerToolsOn = showDeveloperTools();
    // Library and report are borrowed pointers into the model's own optionals, null when there is
    // no value. They hold only while those members stay unchanged, so inputs must not be kept
    // beyond this call.
    inputs.library = m_library ? &*m_library : nullptr;
    inputs.report = m_preShipReport ? &*m_preShipReport : nullptr;
    inputs.validationRunning = m_preShipBusy;
    QVariantMap badges;
    for (const Hub::Section section : Hub::allSections) {
        if (const auto badge = Hub::sidebarBadge(section, inputs)) {
            badges.insert(qText(Hub::rawValue(section)), QString::fromStdString(*badge));
        }
    }
    return badges;
}

// Reads the current developer tools setting, so call it after the setting has changed. A section
// id that is not recognised falls back to "apps" instead of being passed on.
QString AppModel::sectionAfterDeveloperToolsChange(const QString& section) const
{
    const auto current = Hub::sectionFromRawValue(section.toStdString());
    if (!current) {
        return QStringLiteral("apps");
    }
    return qText(Hub::rawValue(Hub::sectionAfterDeveloperToolsChange(*current, showDeveloperTools())));
}

QVariantMap AppModel::softwarePane() const
{
    // Two facts alone choose the block: whether there are any products and whether an error is
    // recorded. The sync keys are added only for syncIssue, so readers should check "block" first.
    const auto block = SoftwarePane::block(!m_softwareProducts.empty(), m_softwareError.has_value());
    QVariantMap pane{
        {QStringLiteral("signedIn"), signedIn()},
        {QStringLiteral("blurb"), QString::fromStdString(LocalizationKit::CLILocalization::substituteSlots(
                                      text(QStringLiteral("software.blurb")).toStdString(),
                                      {std::string(DorvaleCore::DorvalePaths::buyerInstallTildePath)}))},
    };
    switch (block) {
    case SoftwarePane::Block::syncIssue: {
        // value_or keeps this read valid even if the rule picks this block while no error text is
        // held.
        const std::string error = m_softwareError.value_or("");
        const auto issue = SoftwarePane::syncIssue(signedIn(), error);
        pane.insert(QStringLiteral("block"), QStringLiteral("syncIssue"));
        pane.insert(QStringLiteral("syncTitle"), text(qText(issue.titleKey)));
        pane.insert(QStringLiteral("syncSymbol"), qText(issue.symbol));
        // The error is either placed in the slot of a localized sentence or shown by itself; both
        // forms go through blockText before they reach the view.
        pane.insert(QStringLiteral("syncDescription"),
                    blockText(issue.vaultDescription
                                  ? LocalizationKit::CLILocalization::substituteSlots(
                                        text(QStringLiteral("DorvaleHubSoftwarePane.string")).toStdString(), {error})
                                  : error));
        break;
    }
    case SoftwarePane::Block::catalogue:
        pane.insert(QStringLiteral("block"), QStringLiteral("catalogue"));
        break;
    case SoftwarePane::Block::empty:
        pane.insert(QStringLiteral("block"), QStringLiteral("empty"));
        break;
    }
    return pane;
}

// The empty string means no runtime in both arguments and in the result, so a cleared filter can
// be stored and passed back unchanged.
QString AppModel::runtimeAfterPressing(const QString& current, const QString& chip) const
{
    return runtimeRaw(SoftwareCatalog::runtimeAfterPressing(runtimeKind(current), runtimeKind(chip)));
}

// The action is found by comparing actionName strings, the same ones softwareCatalog puts in its
// button lists; an unknown name gives an empty label. The language argument is not read: passing
// it lets a QML binding run again when the language changes.
QString AppModel::productActionLabel(const QString& action, const QString& productName, const QString& /*language*/) const
{
    for (const auto candidate : {ProductActions::Action::details, ProductActions::Action::open,
                                 ProductActions::Action::update, ProductActions::Action::remove,
                                 ProductActions::Action::install}) {
        if (qText(ProductActions::actionName(candidate)) == action) {
            return QString::fromStdString(LocalizationKit::CLILocalization::substituteSlots(
                text(qText(ProductActions::accessibilityKey(candidate))).toStdString(), {productName.toStdString()}));
        }
    }
    return {};
}

QVariantMap AppModel::softwareCatalog(const QVariantMap& filterMap, int /*revision*/) const
{
    SoftwareCatalog::Filter filter;
    filter.search = filterMap.value(QStringLiteral("search")).toString().toStdString();
    // A missing key counts as true here and for consumerReadyOnly, but as false for the two flags
    // after them. An empty filter map therefore still narrows the list by both of these.
    filter.installableOnly = filterMap.value(QStringLiteral("installableOnly"), true).toBool();
    filter.consumerReadyOnly = filterMap.value(QStringLiteral("consumerReadyOnly"), true).toBool();
    filter.installedOnly = filterMap.value(QStringLiteral("installedOnly")).toBool();
    filter.updateOnly = filterMap.value(QStringLiteral("updateOnly")).toBool();
    filter.runtime = runtimeKind(filterMap.value(QStringLiteral("runtime")).toString());

    // Each key is looked up once per pass, not once per row.
    std::unordered_map<std::string, QString> texts;
    // Returning a reference is sound because unordered_map keeps its elements in place when it
    // grows. The lambda captures the local map by reference, so it must not outlive this call.
    const auto qLookup = [this, &texts](std::string_view key) -> const QString& {
        auto [at, inserted] = texts.try_emplace(std::string(key));
        if (inserted) {
            at->second = text(qText(key));
        }
        return at->second;
    };
    // The view rules want std::string, so this wraps qLookup and shares its cache.
    const DorvaleViewRules::TextLookup lookup = [&qLookup](const std::string& key) {
        return qLookup(key).toStdString();
    };
    // One read of the policy file for the whole pass: filter, statistics and chips.
    const DorvaleCore::CatalogShelfPolicy policy = DorvaleCore::CatalogShelfPolicyReader::load();
    ++m_shelfPolicyReads;
    const auto labels = SoftwareCatalog::lowercasedRuntimeLabels(lookup);
    // The result holds positions in m_softwareProducts, not copies of rows, so the list must stay
    // unchanged until the row loop below is done.
    const auto kept = SoftwareCatalog::filteredSoftware(m_softwareProducts, filter, labels, policy);

    // Indexed by the enumerator's value, which requires the kinds to be numbered from 0 without
    // gaps. With three kinds the valid slots are 0 to 2, and a kind valued 3 would write past the
    // end.
    std::array<QString, DorvaleCore::allProductRuntimeKinds.size()> runtimeLabels;
    for (const DorvaleCore::ProductRuntimeKind kind : DorvaleCore::allProductRuntimeKinds) {
        runtimeLabels[static_cast<std::size_t>(kind)] = QString::fromStdString(SoftwareCatalog::runtimeLabel(kind, lookup));
    }
    const auto names = [](const std::vector<ProductActions::Action>& actions) {
        QStringList list;
        for (const ProductActions::Action action : actions) {
            list.push_back(qText(ProductActions::actionName(action)));
        }
        return list;
    };

    QVariantList rows;
    rows.reserve(static_cast<qsizetype>(kept.size()));
    for (const std::size_t index : kept) {
        const DorvaleCore::SoftwareProductRow& row = m_softwareProducts[index];
        const auto [installing, updating] = runningProductActions(row.productId);
        QVariantList chips;
        for (const ProductActions::Chip& chip : ProductActions::stateChips(row)) {
            chips.push_back(QVariantMap{{QStringLiteral("text"), qLookup(chip.key)},
                                        {QStringLiteral("color"), qText(DorvaleViewRules::chipColorName(chip.color))}});
        }
        // Product 42 with the requirements "8 GB RAM" reads "#42 · 8 GB RAM"; without requirements
        // it stays "#42", with no dangling separator.
        QString idLine = QStringLiteral("#") + QString::number(row.productId);
        if (const std::string requirements = row.requirementsLine(); !requirements.empty()) {
            idLine += QStringLiteral(" · ") + oneLineText(requirements);
        }
        rows.push_back(QVariantMap{
            {QStringLiteral("productId"), static_cast<qlonglong>(row.productId)},
            {QStringLiteral("name"), oneLineText(row.name)},
            {QStringLiteral("summary"), oneLineText(row.summary)},
            {QStringLiteral("status"), QString::fromStdString(row.status)},
            {QStringLiteral("runtimeLabel"),
             runtimeLabels[static_cast<std::size_t>(DorvaleCore::ProductRuntime::classify(row.runtime))]},
            {QStringLiteral("stateChips"), chips},
            {QStringLiteral("devChip"), ProductActions::showsDevelopmentChip(row, policy)},
            {QStringLiteral("idLine"), idLine},
            {QStringLiteral("area"), areaName(ProductActions::area(row, installing, updating))},
            {QStringLiteral("rowButtons"), names(ProductActions::rowButtons(row, installing, updating))},
            {QStringLiteral("cardButtons"), names(ProductActions::cardButtons(row, installing, updating))},
            {QStringLiteral("cardMenu"), names(ProductActions::cardMenu(row))},
        });
    }

    QVariantList chips;
    for (const SoftwareCatalog::RuntimeChip& chip : SoftwareCatalog::runtimeChips(filter, lookup)) {
        chips.push_back(QVariantMap{{QStringLiteral("kind"), runtimeRaw(chip.kind)},
                                    {QStringLiteral("title"), QString::fromStdString(chip.title)},
                                    {QStringLiteral("selected"), chip.selected}});
    }
    // Titles are sent once per action, keyed by the names used in the rows' button lists, so the
    // rows carry only names.
    QVariantMap titles;
    for (const auto action : {ProductActions::Action::details, ProductActions::Action::open,
                              ProductActions::Action::update, ProductActions::Action::remove,
                              ProductActions::Action::install}) {
        titles.insert(qText(ProductActions::actionName(action)), qLookup(ProductActions::titleKey(action)));
    }
    // The notice is worked out even when rows exist, so the view decides by the row count whether
    // to show it.
    const auto notice = SoftwareCatalog::emptyNotice(filter.consumerReadyOnly);
    // Takes the full list plus the kept count: with 20 products and 5 kept, it receives all 20
    // rows and the number 5.
    const auto statistics = SoftwareCatalog::statistics(m_softwareProducts, kept.size(), policy);
    return QVariantMap{
        {QStringLiteral("rows"), rows},
        {QStringLiteral("statistics"), QString::fromStdString(SoftwareCatalog::statisticsLine(statistics, lookup))},
        {QStringLiteral("chips"), chips},
        {QStringLiteral("actionTitles"), titles},
        {QStringLiteral("emptyTitle"), qLookup(notice.titleKey)},
        {QStringLiteral("emptyDescription"), qLookup(notice.descriptionKey)},
    };
}
