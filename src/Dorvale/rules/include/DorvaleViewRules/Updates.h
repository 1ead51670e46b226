#pragma once

#include "DorvaleCore/ShipQueuePeek.h"
#include "DorvaleCore/SoftwareProductRow.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The updates pane's rules: the store rows, the four piles of developer mode, the
/// empty state and when the in-app hosts are scanned again.
namespace DorvaleViewRules::Updates {

/// Positions of the products whose status is exactly "updateAvailable", in order.
[[nodiscard]] std::vector<std::size_t> storeUpdates(const std::vector<DorvaleCore::SoftwareProductRow>& products);

enum class PileAction { updateAll, handOffReinstall, openQueue };
struct Pile {
    std::string_view titleKey;
    std::string_view helpKey;
    std::int64_t count = 0;
    bool dimmed = false;                         ///< a count below 1
    std::optional<std::string_view> buttonKey;  ///< absent: no button
    PileAction action = PileAction::updateAll;

    bool operator==(const Pile&) const = default;
};
/// Receive (store updates), in-app hosts, reinstall (stale sources) and the ship queue
/// (pending; its button shows with any pending, running or failed job).
[[nodiscard]] std::vector<Pile> piles(std::size_t storeUpdateCount,
                                      std::size_t hostUpdateCount,
                                      std::size_t staleSourceCount,
                                      const DorvaleCore::ShipQueuePeek& queue);
/// "updates-piles".
[[nodiscard]] std::string_view pilesIdentifier();
/// "updates-pile-" and the title as displayed.
[[nodiscard]] std::string pileIdentifier(std::string_view displayedTitle);

/// The single "updates.empty" text: nothing to receive and no store error.
[[nodiscard]] bool showsEmptyText(std::size_t storeUpdates, std::size_t visibleHostRows, bool storeError);

/// A rescan of the in-app hosts after the action log is written: developer mode and a
/// text that really changed.
[[nodiscard]] bool rescanAfterLogChange(std::string_view previous, std::string_view current, bool developerMode);

/// The queue pile's help: a template over the help text, the failed and the running
/// count, in that order.
inline constexpr std::string_view queueHelpKey = "DorvaleHubUpdatesPane.string";
/// The line the queue pile's hand-off leaves, over the queue file's path.
inline constexpr std::string_view queueHandoffKey = "DorvaleHubUpdatesPane.string-2";

/// What pressing pile `index` does with the counts as they are at that moment: nothing
/// (absent) when the pile no longer offers its button, e.g. the store updates went away
/// between drawing and pressing.
[[nodiscard]] std::optional<PileAction> pressedPile(std::size_t index,
                                                    std::size_t storeUpdateCount,
                                                    std::size_t hostUpdateCount,
                                                    std::size_t staleSourceCount,
                                                    const DorvaleCore::ShipQueuePeek& queue);

/// An in-app host row's builds: "<installed> → <published>".
[[nodiscard]] std::string buildsLine(std::string_view installedBuild, std::string_view publishedBuild);

/// The order of the in-app host scans: every scan takes a ticket when it starts, and a
/// result is kept only when no later-started scan has been kept already, so a slow old
/// scan never overwrites a newer one.
class ScanOrder final {
public:
    [[nodiscard]] std::uint64_t start() { return ++m_started; }
    /// Whether the result of scan `ticket` is to be kept; marks it as kept when so.
    [[nodiscard]] bool keep(std::uint64_t ticket);

private:
    std::uint64_t m_started = 0;
    std::uint64_t m_kept = 0;
};

}  // namespace DorvaleViewRules::Updates
