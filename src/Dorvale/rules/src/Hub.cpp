/*
 * Decides what the hub's sidebar shows: section names and icons, groups, badges, and where the
 * selection goes when developer tools are switched off. rawValue() is the base for the names,
 * since both titleKey() and sectionFromRawValue() derive from it. gateLook() stands apart and maps
 * a gate's status text to a symbol and colour.
 */
#include "DorvaleViewRules/Hub.h"

using namespace DorvaleViewRules;

std::string_view Hub::rawValue(Section section)
{
    switch (section) {
    case Section::account:
        return "account";
    case Section::apps:
        return "apps";
    case Section::updates:
        return "updates";
    case Section::fleet:
        return "fleet";
    case Section::validation:
        return "validation";
    }
    return "";
}

std::optional<Hub::Section> Hub::sectionFromRawValue(std::string_view raw)
{
    // Searching through rawValue() keeps both directions in step; a section missing from
    // allSections could not be found again. The match is exact, including letter case.
    for (const Section section : allSections) {
        if (rawValue(section) == raw) {
            return section;
        }
    }
    return std::nullopt;
}

std::string Hub::titleKey(Section section)
{
    return "section." + std::string(rawValue(section));
}

std::string_view Hub::iconName(Section section)
{
    switch (section) {
    case Section::account:
        return "person.crop.circle";
    case Section::apps:
        return "square.grid.2x2";
    case Section::updates:
        return "arrow.triangle.2.circlepath";
    case Section::fleet:
        return "shippingbox";
    case Section::validation:
        return "checkmark.shield";
    }
    return "";
}

std::vector<Hub::SidebarGroup> Hub::sidebarGroups(bool developerToolsOn)
{
    std::vector<SidebarGroup> groups{{"hub.group_store", {Section::account, Section::apps, Section::updates}}};
    if (developerToolsOn) {
        groups.push_back({"section.developer", {Section::fleet, Section::validation}});
    }
    return groups;
}

std::optional<std::string> Hub::sidebarBadge(Section section, const BadgeInputs& inputs)
{
    switch (section) {
    case Section::account:
        return std::nullopt;
    case Section::apps:
        // A signed-in user sees the count even when it is 0, unlike the updates and fleet badges,
        // which vanish at 0.
        if (inputs.session == DorvaleCore::VarnAccountSessionState::signedIn) {
            return std::to_string(inputs.productCount);
        }
        return std::nullopt;
    case Section::updates:
        if (inputs.storeUpdateCount > 0) {
            return std::to_string(inputs.storeUpdateCount);
        }
        return std::nullopt;
    case Section::fleet:
        if (inputs.developerToolsOn && inputs.library && !inputs.library->apps.empty()) {
            // The badge is the sum of both counts: 2 version updates and 3 stale sources show "5".
            const std::size_t count = inputs.library->versionUpdateCount() + inputs.library->sourceStaleCount();
            if (count > 0) {
                return std::to_string(count);
            }
        }
        return std::nullopt;
    case Section::validation:
        // A held report wins over a running validation, so the verdict stays visible during a
        // recheck and "…" appears only when there is no report.
        if (inputs.report) {
            return inputs.report->canShip ? "OK" : "!";
        }
        if (inputs.validationRunning) {
            return "…";
        }
        return std::nullopt;
    }
    return std::nullopt;
}

Hub::Section Hub::sectionAfterDeveloperToolsChange(Section current, bool developerToolsOn)
{
    // Both developer sections leave the sidebar with the switch, so a selection on one of them
    // moves to apps, which is in the group that remains.
    if (!developerToolsOn && (current == Section::fleet || current == Section::validation)) {
        return Section::apps;
    }
    return current;
}

Hub::GateLook Hub::gateLook(std::string_view status)
{
    if (status == "pass") {
        return {"checkmark.circle.fill", ChipColor::green};
    }
    if (status == "fail" || status == "missing") {
        return {"xmark.octagon.fill", ChipColor::red};
    }
    if (status == "warn") {
        return {"exclamationmark.triangle.fill", ChipColor::orange};
    }
    // Any other status, including an empty one, gets the neutral look instead of being taken as a
    // pass or a failure.
    return {"minus.circle", ChipColor::secondary};
}
