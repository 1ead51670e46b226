/*
 * Holds the rules for the fleet list: which apps pass the filter, which of them a batch covers,
 * and what chip, actions and captions a row gets. filtered() returns positions into the caller's
 * list rather than copies, and batchSet() runs on the same filter so that a batch matches the
 * visible rows. The functions keep no state and return localization keys for most labels.
 */
#include "DorvaleViewRules/Fleet.h"

#include "LocalizationKit/CLILocalization.h"
#include "PlatformKit/Text.h"
#include "PlatformKit/Unicode.h"

using namespace DorvaleViewRules;
using DorvaleCore::VarnLibraryApp;

namespace {

// The query must already be lowercased; only the text is lowercased here.
bool contains(std::string_view text, const std::string& query)
{
    return PlatformKit::lowercased(text).find(query) != std::string::npos;
}

}  // namespace

std::vector<std::size_t> Fleet::filtered(const std::vector<VarnLibraryApp>& apps, const Filter& filter)
{
    // A search of nothing but whitespace becomes empty and so matches every app that passes the
    // switches.
    const std::string query = PlatformKit::lowercased(PlatformKit::trimWhitespaceAndNewlines(filter.search));
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < apps.size(); ++i) {
        const VarnLibraryApp& app = apps[i];
        // The switches add up: with installedOnly and sourceStaleOnly both on, an app must be
        // installed and stale to stay.
        if ((filter.installedOnly && !app.installed) || (filter.versionUpdatesOnly && !app.versionUpdate) ||
            (filter.sourceStaleOnly && !app.sourceStale)) {
            continue;
        }
        if (query.empty() || contains(app.displayName, query) || contains(app.id, query) ||
            contains(app.summary, query)) {
            kept.push_back(i);
        }
    }
    return kept;
}

std::vector<std::string> Fleet::batchSet(const std::vector<VarnLibraryApp>& apps,
                                         const Filter& filter,
                                         const std::set<std::string>& selected)
{
    std::vector<std::string> ids;
    // A selected app hidden by the filter is left out, and the ids follow the order of the list,
    // not that of the set.
    for (const std::size_t i : filtered(apps, filter)) {
        if (selected.contains(apps[i].id)) {
            ids.push_back(apps[i].id);
        }
    }
    return ids;
}

bool Fleet::batchEnabled(const std::set<std::string>& selected, bool busy)
{
    return !selected.empty() && !busy;
}

std::optional<Fleet::Chip> Fleet::chip(const VarnLibraryApp& app)
{
    // One chip at most, the most pressing first: an installed app with both a version update and
    // stale sources shows only the version chip.
    if (app.versionUpdate) {
        return Chip{"fleet.chip_version", ChipColor::orange};
    }
    if (app.sourceStale) {
        return Chip{"fleet.chip_source", ChipColor::secondary};
    }
    if (app.installed) {
        return Chip{"status.installed", ChipColor::green};
    }
    return std::nullopt;
}

std::vector<Fleet::Action> Fleet::rowActions(const VarnLibraryApp& app, std::size_t rollbackCandidates)
{
    // An app that is not installed gets install or nothing; its update flags and rollback
    // candidates are not looked at.
    if (!app.installed) {
        return app.installable ? std::vector<Action>{Action::install} : std::vector<Action>{};
    }
    // The order here is the order returned: an installed, stale app with two rollback candidates
    // gives open, reinstall, rollback, remove.
    std::vector<Action> actions{Action::open};
    if (app.versionUpdate || app.sourceStale) {
        actions.push_back(Action::reinstall);
    }
    if (rollbackCandidates > 0) {
        actions.push_back(Action::rollback);
    }
    actions.push_back(Action::remove);
    return actions;
}

std::string_view Fleet::titleKey(Action action)
{
    switch (action) {
    case Action::open:
        return "action.open";
    case Action::reinstall:
        return "fleet.reinstall";
    case Action::rollback:
        return "action.rollback";
    case Action::remove:
        return "action.delete";
    case Action::install:
        return "action.install";
    }
    return "";
}

std::string Fleet::rootLine(const std::optional<std::string>& repoRoot)
{
    return "root " + repoRoot.value_or("—");
}

Fleet::Body Fleet::body(const DorvaleCore::VarnLibraryStatus* library)
{
    // A null library means there is no status yet, which is kept apart from a status that lists no
    // apps.
    if (library == nullptr) {
        return Body::loading;
    }
    return library->apps.empty() ? Body::empty : Body::list;
}

std::optional<std::string_view> Fleet::accessibilityKey(Action action)
{
    switch (action) {
    case Action::open:
        return "common.open_named";
    case Action::reinstall:
        return "fleet.reinstall_named";
    // These actions have no key with a name slot, so the caller gets nullopt.
    case Action::rollback:
    case Action::remove:
    case Action::install:
        break;
    }
    return std::nullopt;
}

std::string Fleet::candidateCaption(const DorvaleCore::VarnRollbackVersion& candidate)
{
    return candidate.source + " · " + candidate.bundlePath;
}

std::string Fleet::handOffLine(const TextLookup& text)
{
    return LocalizationKit::CLILocalization::substituteSlots(
        text(std::string(DorvaleCore::FleetFreshnessDelegate::staleOnlyHandoffKey)), {std::string(handOffTool)});
}
