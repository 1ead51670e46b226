#pragma once

#include "DorvaleViewRules/ChipColor.h"
#include "DorvaleViewRules/TextLookup.h"

#include "DorvaleCore/FleetFreshnessDelegate.h"
#include "DorvaleCore/VarnLibraryApp.h"
#include "DorvaleCore/VarnLibraryStatus.h"
#include "DorvaleCore/VarnRollbackVersion.h"

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

/// The fleet pane's rules: search and filters, the batch set, the row's chip and the
/// actions a row offers.
namespace DorvaleViewRules::Fleet {

struct Filter {
    std::string search{};
    bool installedOnly = false;       ///< the hub window's
    bool versionUpdatesOnly = false;  ///< the pane's own
    bool sourceStaleOnly = false;     ///< the pane's own

    bool operator==(const Filter&) const = default;
};

/// Positions of the apps that pass every filter that is on and, for a non-blank search,
/// contain the trimmed, lower-cased text in the display name, the id or the summary.
/// Catalogue order.
[[nodiscard]] std::vector<std::size_t> filtered(const std::vector<DorvaleCore::VarnLibraryApp>& apps,
                                                const Filter& filter);

/// The ids a batch button passes: the selected apps the filters show, in list order.
/// Selected ids the filters hide are left out (they still count for the enable rule and
/// the selected-count text).
[[nodiscard]] std::vector<std::string> batchSet(const std::vector<DorvaleCore::VarnLibraryApp>& apps,
                                                const Filter& filter,
                                                const std::set<std::string>& selected);
/// Install-selected and delete-selected: a selection (shown or not) and not busy.
[[nodiscard]] bool batchEnabled(const std::set<std::string>& selected, bool busy);

/// At most one chip: version update orange, else stale source grey, else installed green.
struct Chip {
    std::string_view key;
    ChipColor color;

    bool operator==(const Chip&) const = default;
};
[[nodiscard]] std::optional<Chip> chip(const DorvaleCore::VarnLibraryApp& app);

enum class Action { open, reinstall, rollback, remove, install };
/// Installed: open; reinstall with a version update or a stale source; rollback when
/// there are earlier versions; delete. Else install when installable; else none (the
/// "status.cannot_install" note).
[[nodiscard]] std::vector<Action> rowActions(const DorvaleCore::VarnLibraryApp& app, std::size_t rollbackCandidates);
[[nodiscard]] std::string_view titleKey(Action action);

/// "root " and the monorepo root, or "—" without one.
[[nodiscard]] std::string rootLine(const std::optional<std::string>& repoRoot);

/// Under the header: progress until a refresh has produced a library, the placeholder
/// (and no toolbar) for a library without apps, else the toolbar and the list.
enum class Body { loading, empty, list };
[[nodiscard]] Body body(const DorvaleCore::VarnLibraryStatus* library);

/// The key of a row button's accessibility label, filled with the display name: open and
/// reinstall have one; the others are named by their title alone.
[[nodiscard]] std::optional<std::string_view> accessibilityKey(Action action);

/// The hand-off button opens the build tool's application by this command word, then
/// leaves `handOffLine` as the log line, whatever opening the application wrote.
inline constexpr std::string_view handOffTool = DorvaleCore::FleetFreshnessDelegate::ownerCLI;
/// The delegate's stale-only hand-off in the window's language: its text filled with
/// the build tool's command word.
[[nodiscard]] std::string handOffLine(const TextLookup& text);

/// A rollback row's second line: where the copy was found, " · ", its bundle path.
[[nodiscard]] std::string candidateCaption(const DorvaleCore::VarnRollbackVersion& candidate);

}  // namespace DorvaleViewRules::Fleet
