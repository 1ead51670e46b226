#pragma once

#include <optional>
#include <string>
#include <vector>

namespace SettingsUIKit {

/// The tenant picker's entries: first the default entry for the empty selection, then
/// one per tenant name, each tagged with its own name.
struct TenantSwitcher {
    struct Entry {
        std::string tag;    ///< what choosing it writes ("" for the default entry)
        std::string title;  ///< shown verbatim
        bool operator==(const Entry&) const = default;
    };

    std::string label;         ///< the picker's accessibility label (the visible label is hidden)
    std::string defaultTitle;  ///< the default entry's text
    std::vector<std::string> tenants;

    [[nodiscard]] std::vector<Entry> entries() const;
    /// The title the picker shows for a selection: the default title for "", the name
    /// for a listed tenant; absent for a name that is not listed.
    [[nodiscard]] std::optional<std::string> titleFor(const std::string& selection) const;
};

}  // namespace SettingsUIKit
