/*
 * Sorts library rows into titled shelves for display. Shelves are filled in order, and a product
 * taken by one is kept from those after it.
 */
#include "VarnCoreKit/LibrarySection.h"

#include "VarnCoreKit/ProductTraits.h"

#include <array>
#include <functional>
#include <set>

using namespace VarnCoreKit;

std::vector<LibrarySection> LibrarySection::make(const std::vector<LibraryRow>& rows)
{
    struct Shelf {
        Kind kind;
        const char* title;
        std::function<bool(const LibraryRow&)> takes;
    };
    // The order is the priority: an installed AI tool goes under Installed, not AI Tools. The last
    // shelf accepts everything, so no row is lost.
    const std::array<Shelf, 5> shelves{{
        {Kind::updates, "Updates", [](const LibraryRow& row) { return row.status == LibraryStatus::updateAvailable; }},
        {Kind::installed, "Installed", [](const LibraryRow& row) { return row.status == LibraryStatus::installed; }},
        {Kind::aiTools, "AI Tools", [](const LibraryRow& row) { return ProductTraits::isAITool(row.item.product); }},
        {Kind::developer, "Developer",
         [](const LibraryRow& row) { return ProductTraits::isDeveloperTool(row.item.product); }},
        {Kind::more, "More Apps", [](const LibraryRow&) { return true; }},
    }};
    std::vector<LibrarySection> sections;
    std::set<std::int64_t> taken;
    for (const Shelf& shelf : shelves) {
        LibrarySection section{.kind = shelf.kind, .title = shelf.title};
        for (const LibraryRow& row : rows) {
            // The first shelf takes before anything is taken, so the check is the same for all.
            if (!taken.contains(row.id()) && shelf.takes(row)) {
                section.rows.push_back(row);
            }
        }
        // An empty shelf is left out, so no title appears without rows.
        if (section.rows.empty()) {
            continue;
        }
        // Ids are marked only after the whole shelf is filled, so two rows with the same id that
        // suit one shelf both stay on it.
        for (const LibraryRow& row : section.rows) {
            taken.insert(row.id());
        }
        sections.push_back(std::move(section));
    }
    return sections;
}
