#pragma once

#include "DorvaleViewRules/ChipColor.h"

#include "DorvaleCore/PreShipValidationReport.h"
#include "DorvaleCore/VarnAccountStatus.h"
#include "DorvaleCore/VarnLibraryStatus.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The hub window's sidebar: its sections, groups and count badges, where the selection
/// goes when developer tools are switched off, the footer, and the gate symbols the
/// validation pane shows.
namespace DorvaleViewRules::Hub {

enum class Section { account, apps, updates, fleet, validation };
inline constexpr std::array<Section, 5> allSections{Section::account, Section::apps, Section::updates,
                                                    Section::fleet, Section::validation};

[[nodiscard]] std::string_view rawValue(Section section);
/// Exact and case-sensitive; absent for any other text.
[[nodiscard]] std::optional<Section> sectionFromRawValue(std::string_view raw);
/// "section." and the raw value.
[[nodiscard]] std::string titleKey(Section section);
/// The symbol name of the section's icon.
[[nodiscard]] std::string_view iconName(Section section);

/// One sidebar group: its title (a localization key; the store group's "Varn" is a key
/// too) and its sections in order.
struct SidebarGroup {
    std::string_view titleKey;
    std::vector<Section> sections;

    bool operator==(const SidebarGroup&) const = default;
};
/// The store group always; the developer group (fleet, validation) only with developer
/// tools on.
[[nodiscard]] std::vector<SidebarGroup> sidebarGroups(bool developerToolsOn);

/// What the badges count.
struct BadgeInputs {
    std::optional<DorvaleCore::VarnAccountSessionState> session{};  ///< absent before the first status
    std::size_t productCount = 0;
    std::size_t storeUpdateCount = 0;
    bool developerToolsOn = false;
    const DorvaleCore::VarnLibraryStatus* library = nullptr;       ///< absent before the first refresh
    const DorvaleCore::PreShipValidationReport* report = nullptr;  ///< the last one held
    bool validationRunning = false;
};
/// apps: the product count (also 0) when signed in; updates: the store update count
/// above 0; fleet: version updates plus stale sources above 0 (an app can count twice);
/// validation: "OK" or "!" by `canShip` of the held report, else "…" while running.
[[nodiscard]] std::optional<std::string> sidebarBadge(Section section, const BadgeInputs& inputs);

/// The selection after developer tools change: off moves fleet and validation to apps.
[[nodiscard]] Section sectionAfterDeveloperToolsChange(Section current, bool developerToolsOn);

/// A validation gate's symbol and colour by its status, compared exactly: "pass",
/// "fail"/"missing", "warn"; anything else (also "skip", "PASS") the neutral one.
struct GateLook {
    std::string_view icon;
    ChipColor color;

    bool operator==(const GateLook&) const = default;
};
[[nodiscard]] GateLook gateLook(std::string_view status);

}  // namespace DorvaleViewRules::Hub
