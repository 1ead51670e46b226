#include "DorvaleViewRules/Updates.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using namespace DorvaleViewRules;
using Updates::PileAction;

TEST(UpdatesPaneTest, APileActsOnlyWhileItStillOffersItsButton)
{
    struct Case {
        const char* name;
        std::size_t index;
        std::size_t store, hosts, stale;
        std::int64_t pending, running, failed;
        std::optional<PileAction> expected;
    };
    const std::vector<Case> cases = {
        {"receive with store updates", 0, 2, 0, 0, 0, 0, 0, PileAction::updateAll},
        {"receive after the updates went away", 0, 0, 3, 1, 1, 0, 0, std::nullopt},
        {"in-app hosts found", 1, 0, 1, 0, 0, 0, 0, PileAction::updateAll},
        {"in-app hosts emptied by a rescan", 1, 4, 0, 0, 0, 0, 0, std::nullopt},
        {"stale sources hand off", 2, 0, 0, 2, 0, 0, 0, PileAction::handOffReinstall},
        {"nothing stale", 2, 1, 1, 0, 0, 0, 0, std::nullopt},
        {"queue with only a running job", 3, 0, 0, 0, 0, 1, 0, PileAction::openQueue},
        {"queue with only a failed job", 3, 0, 0, 0, 0, 0, 2, PileAction::openQueue},
        {"empty queue", 3, 5, 5, 5, 0, 0, 0, std::nullopt},
        {"no such pile", 4, 5, 5, 5, 5, 5, 5, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DorvaleCore::ShipQueuePeek queue;
        queue.pending = c.pending;
        queue.running = c.running;
        queue.failed = c.failed;
        EXPECT_EQ(Updates::pressedPile(c.index, c.store, c.hosts, c.stale, queue), c.expected);
    }
}

TEST(UpdatesPaneTest, TheNewestStartedScanWinsWhateverOrderTheyFinishIn)
{
    // Each step finishes one scan (by the order it was started in, from 1) and says
    // whether its result is kept.
    struct Finish {
        std::uint64_t scan;
        bool kept;
    };
    struct Case {
        const char* name;
        int started;
        std::vector<Finish> finishes;
    };
    const std::vector<Case> cases = {
        {"one scan", 1, {{1, true}}},
        {"finished in the order started", 3, {{1, true}, {2, true}, {3, true}}},
        {"the newest first: the older are dropped", 3, {{3, true}, {1, false}, {2, false}}},
        {"an old one between two newer", 3, {{2, true}, {1, false}, {3, true}}},
        {"a result is kept once", 2, {{1, true}, {1, false}, {2, true}}},
        {"a ticket never handed out", 1, {{2, false}, {1, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Updates::ScanOrder order;
        for (int i = 1; i <= c.started; ++i) {
            EXPECT_EQ(order.start(), static_cast<std::uint64_t>(i));
        }
        for (const Finish& finish : c.finishes) {
            SCOPED_TRACE(finish.scan);
            EXPECT_EQ(order.keep(finish.scan), finish.kept);
        }
    }
}
