/*
 * Exercises a greedy selection under a cost budget against an in-memory source whose blocks carry
 * fixed scores and costs. `run` hands the blocks to `BlockFilter::select`, reduces the two
 * returned lists to ids and adds up the expanded costs, so a case can compare plain strings.
 * Counters on the source and in the cost callback show how often the selection asks for each
 * value.
 */
#include "InteropKit/BlockFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace InteropKit;

namespace {

struct Block {
    std::string id;
    double score = 0;
    std::int64_t cost = 0;
};

struct Source {
    using Block = ::Block;
    std::vector<Block> items;
    // Mutable so that the const members below can count their own calls.
    mutable int blockCalls = 0;
    mutable int scoreCalls = 0;

    std::vector<Block> blocks() const
    {
        ++blockCalls;
        return items;
    }
    double score(const Block& block, const BlockFilterContext&) const
    {
        ++scoreCalls;
        return block.score;
    }
};

struct Outcome {
    std::vector<std::string> expanded;
    std::vector<std::string> collapsed;
    std::int64_t spent = 0;
};

Outcome run(const std::vector<Block>& blocks, std::int64_t budget, int* costCalls = nullptr)
{
    Source source{blocks};
    Outcome outcome;
    const auto selection = BlockFilter::select(source, BlockFilterContext{{"k"}, budget}, [&](const Block& block) {
        if (costCalls) {
            ++*costCalls;
        }
        return block.cost;
    });
    for (const Block& block : selection.expanded) {
        outcome.expanded.push_back(block.id);
        outcome.spent += block.cost;
    }
    for (const Block& block : selection.collapsed) {
        outcome.collapsed.push_back(block.id);
    }
    // Holds for every run whatever the budget: the list is fetched once and each block is scored
    // once, so a slow source is not asked again during ranking.
    EXPECT_EQ(source.blockCalls, 1);
    EXPECT_EQ(source.scoreCalls, static_cast<int>(blocks.size()));
    return outcome;
}

}  // namespace

TEST(BlockFilterTest, ExpandsGreedilyInScoreOrderWithinTheBudget)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<Block> blocks;
        std::int64_t budget;
        std::vector<std::string> expanded, collapsed;
    };
    // In the first case A leaves 100 - 80 = 20, B at 30 is passed over and C at 20 still fits, so
    // a block that is too dear does not end the walk. Collapsed ids come out in score order too.
    const std::vector<Case> cases = {
        {"a cheaper later block still fits", {{"A", 3, 80}, {"B", 2, 30}, {"C", 1, 20}}, 100, {"A", "C"}, {"B"}},
        {"cost equal to what is left", {{"A", 1, 40}, {"B", 0.5, 60}}, 100, {"A", "B"}, {}},
        {"zero, negative and NaN scores spend nothing",
         {{"Z", 0, 1}, {"N", -1, 1}, {"Q", nan, 1}, {"P", 0.1, 1}}, 100, {"P"}, {"Z", "N", "Q"}},
        {"zero budget takes only free positive blocks", {{"A", 2, 1}, {"B", 1, 0}, {"C", 0, 0}}, 0, {"B"}, {"A", "C"}},
        {"ties keep source order in both lists",
         {{"A", 1, 50}, {"B", 1, 60}, {"C", 1, 50}, {"D", 1, 70}}, 100, {"A", "C"}, {"B", "D"}},
        {"NaNs rank after every number, in source order",
         {{"Q1", nan, 1}, {"M", -5, 1}, {"Q2", nan, 1}, {"H", 9, 1}}, 10, {"H"}, {"M", "Q1", "Q2"}},
        {"a negative cost never adds budget", {{"Neg", 5, -50}, {"A", 4, 60}, {"B", 3, 60}}, 100, {"A"}, {"Neg", "B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = run(c.blocks, c.budget);
        EXPECT_EQ(outcome.expanded, c.expanded);
        EXPECT_EQ(outcome.collapsed, c.collapsed);
        EXPECT_LE(outcome.spent, c.budget);
    }
    EXPECT_EQ(run({{"A", 3, 80}, {"B", 2, 30}, {"C", 1, 20}}, 100).spent, 100);  // budget ends at 0
}

TEST(BlockFilterTest, EmptySourceNeverAsksForACost)
{
    int costCalls = 0;
    const Outcome outcome = run({}, 100, &costCalls);
    EXPECT_TRUE(outcome.expanded.empty());
    EXPECT_TRUE(outcome.collapsed.empty());
    EXPECT_EQ(costCalls, 0);

    // The counter still stands at 0 here, so 2 means one cost call per block, including B, whose
    // NaN score already rules it out.
    run({{"A", 1, 1}, {"B", nan(""), 1}}, 1, &costCalls);
    EXPECT_EQ(costCalls, 2);
}
