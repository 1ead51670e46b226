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

}  // namespace DorvaleViewRules::Updates
