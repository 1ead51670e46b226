/*
 * Decides which sections the form shows and in what order; appContent is always among them.
 */
#include "SettingsUIKit/StandardSettingsForm.h"

using namespace SettingsUIKit;

std::vector<StandardSettingsForm::Section> StandardSettingsForm::sections(const Inputs& inputs)
{
    std::vector<Section> result;
    if (inputs.showAbout) {
        result.push_back(Section::about);
    }
    // The language part needs both title and binding; with only one, a launch title still gets its
    // own section.
    if (inputs.hasLanguageTitle && inputs.hasLanguageBinding) {
        result.push_back(inputs.hasLaunchAtLoginTitle ? Section::languageAndLaunch : Section::language);
    } else if (inputs.hasLaunchAtLoginTitle) {
        result.push_back(Section::launchAtLogin);
    }
    result.push_back(Section::appContent);
    if (inputs.hasFooter) {
        result.push_back(Section::footer);
    }
    return result;
}
