#pragma once

#include "FennexUpdateKit/FennexUpdaterHost.h"

#include "LocalizationKit/LocalizationManager.h"

#include "PlatformKit/UserDefaults.h"

#include <string_view>

/// What the update section, its switch and its button show, for the QML views.
namespace FennexUpdateKit::FennexUpdateViews {

inline constexpr std::string_view sectionTitleKey = "fennex.section_title";
inline constexpr std::string_view noChannelVisibleKey = "fennex.no_channel_visible";
inline constexpr std::string_view autoCheckKey = "fennex.auto_check";
inline constexpr std::string_view checkNowKey = "fennex.check_now";
inline constexpr std::string_view checkHelpKey = "fennex.check_help";
inline constexpr std::string_view noChannelHelpKey = "fennex.no_channel_help";

/// The kit's texts follow "app.language" of the defaults: the manager takes the stored
/// choice when it differs ("system", "ko", "en"; anything else is system).
void syncFromDefaults(LocalizationKit::LocalizationManager& manager, const PlatformKit::UserDefaults& defaults);

/// The state each view reads when it appears (after starting the host).
struct SectionState {
    bool hasChannel = false;
    bool showsNoChannelCaption = true;
    bool toggleEnabled = false;
    bool toggleOn = true;  ///< the updater's flag; on without an updater
    std::string_view toggleHelpKey;  ///< empty with a channel
    bool buttonEnabled = false;
    std::string_view buttonHelpKey;
    bool operator==(const SectionState&) const = default;
};

/// Starts the host (as every view does on appearing), then reads its channel.
[[nodiscard]] SectionState appear(FennexUpdaterHost& host);

}  // namespace FennexUpdateKit::FennexUpdateViews
