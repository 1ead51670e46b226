/*
 * Lists the tenant picker's entries and finds the title for a selection, an empty one meaning the
 * default entry.
 */
#include "SettingsUIKit/TenantSwitcher.h"

#include <algorithm>

using namespace SettingsUIKit;

std::vector<TenantSwitcher::Entry> TenantSwitcher::entries() const
{
    std::vector<Entry> result = {{"", defaultTitle}};
    for (const std::string& tenant : tenants) {
        result.push_back({tenant, tenant});
    }
    return result;
}

std::optional<std::string> TenantSwitcher::titleFor(const std::string& selection) const
{
    if (selection.empty()) {
        return defaultTitle;
    }
    if (std::find(tenants.begin(), tenants.end(), selection) != tenants.end()) {
        return selection;
    }
    // A selection that is not among the tenants gets no title, not even the default one.
    return std::nullopt;
}
