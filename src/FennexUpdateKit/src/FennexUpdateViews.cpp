/*
 * Brings the kit's language in line with the stored one, and derives the update section's state
 * from a host that it starts first.
 */
#include "FennexUpdateKit/FennexUpdateViews.h"

using namespace FennexUpdateKit;

void FennexUpdateViews::syncFromDefaults(LocalizationKit::LocalizationManager& manager,
                                         const PlatformKit::UserDefaults& defaults)
{
    const std::optional<std::string> stored = defaults.string("app.language");
    const LocalizationKit::AppLanguage language =
        LocalizationKit::appLanguageFromStored(stored ? std::optional<std::string_view>(*stored) : std::nullopt);
    if (language != manager.language()) {
        manager.setLanguage(language);
    }
}

FennexUpdateViews::SectionState FennexUpdateViews::appear(FennexUpdaterHost& host)
{
    // The start must come first, as the updater exists only after it. Without a feed, channel is
    // false yet toggleOn is true, so the switch shows on but disabled.
    host.start();
    const bool channel = host.updater() != nullptr;
    SectionState state;
    state.hasChannel = channel;
    state.showsNoChannelCaption = !channel;
    state.toggleEnabled = channel;
    state.toggleOn = UpdateSettings(host).automaticallyChecks();
    state.toggleHelpKey = channel ? std::string_view() : noChannelHelpKey;
    state.buttonEnabled = channel;
    state.buttonHelpKey = channel ? checkHelpKey : noChannelHelpKey;
    return state;
}
