/*
 * Builds the piles of the updates page and answers small questions about what the page shows.
 * piles() turns the current counts into a fixed list of four, and pressedPile() rebuilds that list
 * to decide what a press does, so display and action follow the same rules. ScanOrder is separate:
 * it keeps results of overlapping scans from replacing newer ones.
 */
#include "DorvaleViewRules/Updates.h"

using namespace DorvaleViewRules;

std::vector<std::size_t> Updates::storeUpdates(const std::vector<DorvaleCore::SoftwareProductRow>& products)
{
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < products.size(); ++i) {
        if (products[i].status == "updateAvailable") {
            positions.push_back(i);
        }
    }
    return positions;
}

std::vector<Updates::Pile> Updates::piles(std::size_t storeUpdateCount,
                                          std::size_t hostUpdateCount,
                                          std::size_t staleSourceCount,
                                          const DorvaleCore::ShipQueuePeek& queue)
{
    const auto count = [](std::size_t n) { return static_cast<std::int64_t>(n); };
    // An absent key means that the pile has no button, which is also how pressedPile() knows to
    // ignore a press.
    const auto button = [](bool shown, std::string_view key) {
        return shown ? std::optional<std::string_view>(key) : std::nullopt;
    };
    // The position in this list is the index that pressedPile() receives, so reordering the piles
    // changes what a given index does.
    std::vector<Pile> result{
        {"updates.pile_receive", "updates.pile_receive_help", count(storeUpdateCount), false,
         button(storeUpdateCount >= 1, "updates.update_all"), PileAction::updateAll},
        {"updates.pile_fennex", "updates.pile_fennex_help", count(hostUpdateCount), false,
         button(hostUpdateCount != 0, "updates.update_all"), PileAction::updateAll},
        {"updates.pile_reinstall", "updates.pile_reinstall_help", count(staleSourceCount), false,
         button(staleSourceCount >= 1, "fleet.open_ordwin"), PileAction::handOffReinstall},
        {"updates.pile_queue", "updates.pile_queue_help", queue.pending, false,
         button(queue.hasWork(), "updates.open_queue"), PileAction::openQueue},
    };
    // The false given to each pile above is only a starting value; dimming is settled here from
    // the count.
    for (Pile& pile : result) {
        pile.dimmed = pile.count < 1;
    }
    return result;
}

std::string_view Updates::pilesIdentifier()
{
    return "updates-piles";
}

std::string Updates::pileIdentifier(std::string_view displayedTitle)
{
    return "updates-pile-" + std::string(displayedTitle);
}

bool Updates::showsEmptyText(std::size_t storeUpdates, std::size_t visibleHostRows, bool storeError)
{
    return storeUpdates + visibleHostRows == 0 && !storeError;
}

bool Updates::rescanAfterLogChange(std::string_view previous, std::string_view current, bool developerMode)
{
    return developerMode && previous != current;
}

std::optional<Updates::PileAction> Updates::pressedPile(std::size_t index,
                                                        std::size_t storeUpdateCount,
                                                        std::size_t hostUpdateCount,
                                                        std::size_t staleSourceCount,
                                                        const DorvaleCore::ShipQueuePeek& queue)
{
    const std::vector<Pile> now = piles(storeUpdateCount, hostUpdateCount, staleSourceCount, queue);
    // The counts may have changed since the piles were drawn: a press on a pile whose button has
    // gone since gives nothing, as does an index of 4 or more.
    if (index >= now.size() || !now[index].buttonKey) {
        return std::nullopt;
    }
    return now[index].action;
}

std::string Updates::buildsLine(std::string_view installedBuild, std::string_view publishedBuild)
{
    return std::string(installedBuild) + " → " + std::string(publishedBuild);
}

// Accepts a result only if its ticket is newer than the last one kept and was really handed out.
// With 3 started and 1 kept, ticket 3 is accepted and a late 2 is then refused, as are a repeated
// 3 and a 4. Ticket 0 never passes.
bool Updates::ScanOrder::keep(std::uint64_t ticket)
{
    if (ticket <= m_kept || ticket > m_started) {
        return false;
    }
    m_kept = ticket;
    return true;
}
