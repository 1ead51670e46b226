/*
 * Turns a flat list of installations into groups, one per product id. Inside a group the newest
 * installation comes first and lends the group its name. The groups are then ordered by that name,
 * so the sort of the members has to come before the sort of the groups.
 */
#include "VarnCoreKit/InstalledAppGroup.h"

#include "PlatformKit/LocalizedOrder.h"

#include <algorithm>
#include <map>
#include <numeric>

using namespace VarnCoreKit;

std::int64_t InstalledAppGroup::totalSizeBytes() const
{
    // The 64-bit start value sets the type of the running sum; a plain 0 would add up in int and
    // cut large totals short.
    return std::accumulate(installations.begin(), installations.end(), std::int64_t{0},
                           [](std::int64_t sum, const Installation& installation) { return sum + installation.sizeBytes; });
}

std::vector<InstalledAppGroup> InstalledAppGroup::make(const std::vector<Installation>& installations)
{
    std::map<std::int64_t, std::vector<Installation>> byProduct;
    for (const Installation& installation : installations) {
        byProduct[installation.productId].push_back(installation);
    }

    std::vector<InstalledAppGroup> groups;
    groups.reserve(byProduct.size());
    for (auto& [productId, members] : byProduct) {
        std::stable_sort(members.begin(), members.end(), [](const Installation& a, const Installation& b) {
            if (a.installedAt != b.installedAt) {
                return a.installedAt > b.installedAt;
            }
            return a.folderId < b.folderId;
        });
        // An entry is created in the map just as its first member is pushed, so front() has
        // something to return.
        groups.push_back(InstalledAppGroup{.productId = productId, .name = members.front().name, .installations = members});
    }

    const PlatformKit::LocalizedOrder order;
    std::stable_sort(groups.begin(), groups.end(), [&](const InstalledAppGroup& a, const InstalledAppGroup& b) {
        const int byName = order.compare(a.name, b.name);
        if (byName != 0) {
            return byName < 0;
        }
        // Product ids are unique among the groups, so equal names still get a fixed order.
        return a.productId < b.productId;
    });
    return groups;
}
