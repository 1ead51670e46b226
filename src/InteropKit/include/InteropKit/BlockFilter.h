#pragma once

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace InteropKit {

/// What a reader looks for and how many tokens the expanded blocks may cost together.
struct BlockFilterContext {
    std::vector<std::string> keywords;  ///< for the source's scoring; the filter reads none
    std::int64_t maxTokens = 0;

    bool operator==(const BlockFilterContext&) const = default;
};

/// A source of blocks: `blocks()` in source order, and `score(block, context)`, higher
/// meaning more relevant; only a score above zero can expand a block.
template <class Source>
concept BlockFilterable = requires(const Source& source, const typename Source::Block& block,
                                   const BlockFilterContext& context) {
    { source.blocks() } -> std::convertible_to<std::vector<typename Source::Block>>;
    { source.score(block, context) } -> std::convertible_to<double>;
};

template <class Block>
struct BlockSelection {
    std::vector<Block> expanded;   ///< in score order
    std::vector<Block> collapsed;  ///< in score order
};

namespace BlockFilter {

/// Expands the best-scored blocks that fit the budget, greedily in score order (ties in
/// source order), and collapses the rest. A block whose score is not a number ranks below
/// every number; a block with a score of zero or less, with a negative cost, or that does
/// not fit is collapsed and spends nothing. The cost function is called once per block.
template <BlockFilterable Source>
[[nodiscard]] BlockSelection<typename Source::Block> select(
    const Source& source, const BlockFilterContext& context,
    const std::function<std::int64_t(const typename Source::Block&)>& tokenEstimate)
{
    using Block = typename Source::Block;
    std::vector<Block> blocks = source.blocks();
    std::vector<std::pair<std::size_t, double>> order;
    order.reserve(blocks.size());
    for (std::size_t index = 0; index < blocks.size(); ++index) {
        order.emplace_back(index, static_cast<double>(source.score(blocks[index], context)));
    }
    // NaN never compares, so it would break the sort's ordering: it ranks last instead.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        return !std::isnan(a.second) && (std::isnan(b.second) || a.second > b.second);
    });
    BlockSelection<Block> selection;
    std::int64_t remaining = context.maxTokens;
    for (const auto& [index, score] : order) {
        const std::int64_t cost = tokenEstimate(blocks[index]);
        if (score > 0 && cost >= 0 && cost <= remaining) {
            selection.expanded.push_back(std::move(blocks[index]));
            remaining -= cost;
        } else {
            selection.collapsed.push_back(std::move(blocks[index]));
        }
    }
    return selection;
}

}  // namespace BlockFilter

}  // namespace InteropKit
