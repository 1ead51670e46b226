#pragma once

#include "DorvaleViewRules/TextLookup.h"

#include "DorvaleCore/CatalogShelfPolicy.h"
#include "DorvaleCore/ProductRuntimeKind.h"
#include "DorvaleCore/SoftwareProductRow.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The apps section's catalogue: which products the filters show, the statistics line,
/// the runtime chips and the empty notice.
namespace DorvaleViewRules::SoftwareCatalog {

/// The hub window's filters of the apps section, with the window's initial values.
struct Filter {
    std::string search{};
    bool installableOnly = true;
    bool consumerReadyOnly = true;
    bool installedOnly = false;
    bool updateOnly = false;
    std::optional<DorvaleCore::ProductRuntimeKind> runtime{};  ///< absent: every kind

    bool operator==(const Filter&) const = default;
};

/// The display label of each runtime kind, lower-cased, by the kind's order; looked up
/// once per pass rather than once per row.
using RuntimeLabels = std::array<std::string, DorvaleCore::allProductRuntimeKinds.size()>;

/// The labels the cards and rows show: keys "section.apps", "DorvaleHubSoftwarePane.title",
/// "DorvaleHubSoftwarePane.title-2", "ProductRuntimeKind.return-3" and the literals
/// "VS Code" and "CLI".
[[nodiscard]] std::string runtimeLabel(DorvaleCore::ProductRuntimeKind kind, const TextLookup& text);
/// Every label, lower-cased, for `filteredSoftware`.
[[nodiscard]] RuntimeLabels lowercasedRuntimeLabels(const TextLookup& text);

/// The positions in `products` of the rows the filters keep, in order: installable,
/// consumer-ready (a bundle and the shelf policy's yes), runtime kind, installed,
/// update, then the trimmed, lower-cased search text as a substring of the name, the
/// summary, the decimal id or the runtime label. Linear; the policy is the one read for
/// this pass.
[[nodiscard]] std::vector<std::size_t> filteredSoftware(const std::vector<DorvaleCore::SoftwareProductRow>& products,
                                                        const Filter& filter,
                                                        const RuntimeLabels& labels,
                                                        const DorvaleCore::CatalogShelfPolicy& policy);

/// The five numbers of the "software.stats" line, in its slot order.
struct Statistics {
    std::size_t shown = 0;          ///< rows that pass the filters
    std::size_t consumerReady = 0;  ///< a bundle and the shelf policy's yes
    std::size_t installable = 0;    ///< a bundle
    std::size_t total = 0;
    std::size_t updates = 0;        ///< status "updateAvailable", filtered or not

    bool operator==(const Statistics&) const = default;
};
[[nodiscard]] Statistics statistics(const std::vector<DorvaleCore::SoftwareProductRow>& products,
                                    std::size_t shown,
                                    const DorvaleCore::CatalogShelfPolicy& policy);
/// "software.stats" filled with the five numbers in plain digits, each "name value" pair
/// held together by non-breaking spaces and hyphens, so the line wraps only at its " · ".
[[nodiscard]] std::string statisticsLine(const Statistics& statistics, const TextLookup& text);

/// One runtime chip: the kind (absent for "all") and its title.
struct RuntimeChip {
    std::optional<DorvaleCore::ProductRuntimeKind> kind{};
    std::string title{};
    bool selected = false;  ///< its kind is the filter's (the first chip: no filter)

    bool operator==(const RuntimeChip&) const = default;
};
/// All, apps, skills always; VS Code, CLI and web apps only while consumer-ready is off.
/// The kind "other" has no chip.
[[nodiscard]] std::vector<RuntimeChip> runtimeChips(const Filter& filter, const TextLookup& text);
/// The runtime filter after a chip is pressed: the selected chip (and "all") clears it,
/// any other sets its kind.
[[nodiscard]] std::optional<DorvaleCore::ProductRuntimeKind> runtimeAfterPressing(
    std::optional<DorvaleCore::ProductRuntimeKind> current, std::optional<DorvaleCore::ProductRuntimeKind> chip);

/// Title and description keys of the notice shown when no product passes the filters;
/// they depend on the consumer-ready switch alone.
struct EmptyNotice {
    std::string_view titleKey;
    std::string_view descriptionKey;
};
[[nodiscard]] EmptyNotice emptyNotice(bool consumerReadyOnly);

}  // namespace DorvaleViewRules::SoftwareCatalog
