/*
 * Filters the software list, counts it and labels the runtime chips above it. The caller prepares
 * lower-case labels with lowercasedRuntimeLabels(), passes them to filteredSoftware(), and can
 * hand the number of positions it gets back to statistics() as the shown count. statisticsLine()
 * then words those numbers. The list and the policy are only read, and choices such as the
 * selected runtime stay with the caller.
 */
#include "DorvaleViewRules/SoftwareCatalog.h"

#include "LocalizationKit/CLILocalization.h"
#include "PlatformKit/Text.h"
#include "PlatformKit/Unicode.h"

#include <algorithm>
#include <charconv>

using namespace DorvaleViewRules;
using DorvaleCore::ProductRuntimeKind;
using DorvaleCore::SoftwareProductRow;

namespace {

// Most names are ASCII: lower-case those in place in a reused buffer, so a keystroke
// over a long list allocates next to nothing; other text goes through ICU.
void lowercaseInto(std::string& buffer, std::string_view text)
{
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) {
        buffer = PlatformKit::lowercased(text);
        return;
    }
    buffer.assign(text);
    for (char& c : buffer) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
}

// The query must already be lower case, since only the text is converted here. The buffer's old
// contents are lost on each call; it is passed in purely to reuse its memory.
bool containsLowercased(std::string& buffer, std::string_view text, std::string_view query)
{
    lowercaseInto(buffer, text);
    return buffer.find(query) != std::string::npos;
}

std::size_t index(ProductRuntimeKind kind)
{
    // The enumerator's value is the position in RuntimeLabels, so a new kind must fit within that
    // array as well as be listed in allProductRuntimeKinds.
    return static_cast<std::size_t>(kind);
}

}  // namespace

std::string SoftwareCatalog::runtimeLabel(ProductRuntimeKind kind, const TextLookup& text)
{
    switch (kind) {
    case ProductRuntimeKind::nativeApp:
        return text("section.apps");
    case ProductRuntimeKind::agentSkill:
        return text("DorvaleHubSoftwarePane.title");
    case ProductRuntimeKind::vscodeExtension:
        return "VS Code";
    case ProductRuntimeKind::cli:
        return "CLI";
    case ProductRuntimeKind::webApp:
        return text("DorvaleHubSoftwarePane.title-2");
    case ProductRuntimeKind::other:
        return text("ProductRuntimeKind.return-3");
    }
    return {};
}

// Done once ahead of filtering, so that a search doesn't look up and convert a label for each row.
// The labels belong to the language of the lookup that made them; another language needs a new
// set.
SoftwareCatalog::RuntimeLabels SoftwareCatalog::lowercasedRuntimeLabels(const TextLookup& text)
{
    RuntimeLabels labels;
    for (const ProductRuntimeKind kind : DorvaleCore::allProductRuntimeKinds) {
        labels[index(kind)] = PlatformKit::lowercased(runtimeLabel(kind, text));
    }
    return labels;
}

// Gives positions in products, in their original order, instead of copies of rows. They hold only
// as long as that list isn't reordered or changed. A row must pass each filter that is switched
// on, and the text search comes last because it costs the most.
std::vector<std::size_t> SoftwareCatalog::filteredSoftware(const std::vector<SoftwareProductRow>& products,
                                                           const Filter& filter,
                                                           const RuntimeLabels& labels,
                                                           const DorvaleCore::CatalogShelfPolicy& policy)
{
    // Trimming makes a search of nothing but spaces the same as no search; the lower-casing here
    // is what containsLowercased() relies on.
    const std::string query = PlatformKit::lowercased(PlatformKit::trimWhitespaceAndNewlines(filter.search));
    std::vector<std::size_t> kept;
    kept.reserve(products.size());
    std::string buffer;
    for (std::size_t i = 0; i < products.size(); ++i) {
        const SoftwareProductRow& row = products[i];
        if (filter.installableOnly && !row.bundleAvailable) {
            continue;
        }
        // The bundle test is repeated here because this filter can be on without installableOnly.
        if (filter.consumerReadyOnly && !(row.bundleAvailable && policy.isSellable(row.runtime, row.productId))) {
            continue;
        }
        // Needed even when no runtime is chosen, as the text search below also looks in the label
        // of the row's kind.
        const ProductRuntimeKind kind = DorvaleCore::ProductRuntime::classify(row.runtime);
        if (filter.runtime && kind != *filter.runtime) {
            continue;
        }
        if (filter.installedOnly && !row.installed()) {
            continue;
        }
        if (filter.updateOnly && !row.updateAvailable()) {
            continue;
        }
        if (!query.empty()) {
            // A 64-bit number takes at most 20 characters with its sign, so 24 are enough.
            // to_chars writes no terminating zero, which is why the view's length is taken from
            // written.ptr.
            char digits[24];
            const auto written = std::to_chars(std::begin(digits), std::end(digits), row.productId);
            const std::string_view id(digits, static_cast<std::size_t>(written.ptr - digits));
            // One match among name, summary, id and runtime label is enough. The id matches on any
            // part of its digits: "12" finds 12, 312 and 1205.
            const bool found = containsLowercased(buffer, row.name, query) ||
                               containsLowercased(buffer, row.summary, query) ||
                               id.find(query) != std::string_view::npos ||
                               labels[index(kind)].find(query) != std::string::npos;
            if (!found) {
                continue;
            }
        }
        kept.push_back(i);
    }
    return kept;
}

// Only the shown count reflects the filter; the others run over the whole list. consumerReady is
// counted inside the bundle test, so it never exceeds installable, while updates are counted
// whether or not there is a bundle. With 10 installable rows of which 7 are sellable,
// showsDevelopmentChip() is true for the other 3.
SoftwareCatalog::Statistics SoftwareCatalog::statistics(const std::vector<SoftwareProductRow>& products,
                                                        std::size_t shown,
                                                        const DorvaleCore::CatalogShelfPolicy& policy)
{
    Statistics result;
    result.shown = shown;
    result.total = products.size();
    for (const SoftwareProductRow& row : products) {
        if (row.bundleAvailable) {
            ++result.installable;
            if (policy.isSellable(row.runtime, row.productId)) {
                ++result.consumerReady;
            }
        }
        if (row.updateAvailable()) {
            ++result.updates;
        }
    }
    return result;
}

/// The line's pairs, between its " · " separators, with their spaces and hyphens made
/// the non-breaking kinds: a narrow window then wraps the line only between pairs, never
/// leaving a name at one line's end and its number on the next.
static std::string keepPairsTogether(std::string_view line)
{
    static constexpr std::string_view separator = " · ";
    std::string kept;
    kept.reserve(line.size() + 16);
    for (std::size_t at = 0; at < line.size();) {
        // The separator has to be tried before single characters: its own spaces must stay
        // ordinary ones, or the line would have nowhere to wrap. Near the end substr() returns a
        // shorter piece, which simply doesn't match.
        if (line.substr(at, separator.size()) == separator) {
            kept += separator;
            at += separator.size();
        } else {
            // Going byte by byte is fine for UTF-8, because the bytes for a space and a hyphen
            // never occur inside a longer character. In "Ready 3 · Add-ons 4" the space before 3,
            // the hyphen and the space before 4 are replaced.
            kept += line[at] == ' ' ? std::string_view("\u00a0") : line[at] == '-' ? std::string_view("\u2011")
                                                                                    : line.substr(at, 1);
            ++at;
        }
    }
    return kept;
}

std::string SoftwareCatalog::statisticsLine(const Statistics& statistics, const TextLookup& text)
{
    return keepPairsTogether(LocalizationKit::CLILocalization::substituteSlots(
        text("software.stats"),
        {std::to_string(statistics.shown), std::to_string(statistics.consumerReady),
         std::to_string(statistics.installable), std::to_string(statistics.total), std::to_string(statistics.updates)}));
}

std::vector<SoftwareCatalog::RuntimeChip> SoftwareCatalog::runtimeChips(const Filter& filter, const TextLookup& text)
{
    std::vector<RuntimeChip> chips{{std::nullopt, text("common.all")},
                                   {ProductRuntimeKind::nativeApp, text("section.apps")},
                                   {ProductRuntimeKind::agentSkill, text("DorvaleHubSoftwarePane.title")}};
    // These three kinds have no chip while only consumer-ready products are listed. The kind
    // "other" has none in either case, though runtimeLabel() names it and a search can find it.
    if (!filter.consumerReadyOnly) {
        chips.push_back({ProductRuntimeKind::vscodeExtension, "VS Code"});
        chips.push_back({ProductRuntimeKind::cli, "CLI"});
        chips.push_back({ProductRuntimeKind::webApp, text("DorvaleHubSoftwarePane.title-2")});
    }
    for (RuntimeChip& chip : chips) {
        // Two empty optionals compare equal, so the "all" chip is the selected one when no runtime
        // is chosen.
        chip.selected = chip.kind == filter.runtime;
    }
    return chips;
}

std::optional<ProductRuntimeKind> SoftwareCatalog::runtimeAfterPressing(std::optional<ProductRuntimeKind> current,
                                                                         std::optional<ProductRuntimeKind> chip)
{
    // Pressing the selected chip again clears the choice: cli on cli gives no runtime, webApp on
    // cli gives webApp. The "all" chip is itself empty, so it clears the choice too.
    return chip == current ? std::nullopt : chip;
}

SoftwareCatalog::EmptyNotice SoftwareCatalog::emptyNotice(bool consumerReadyOnly)
{
    if (consumerReadyOnly) {
        return {"DorvaleHubSoftwarePane.label-3", "DorvaleHubSoftwarePane.message-2"};
    }
    return {"DorvaleHubSoftwarePane.label-4", "DorvaleHubSoftwarePane.message-3"};
}
