/*
 * Turns the five flags into section names, leaving the choice and order of sections to
 * StandardSettingsForm. Nothing is cached: each read of the property computes the list from the
 * current flags.
 */
#include "SettingsFormLayout.h"

#include "SettingsUIKit/StandardSettingsForm.h"

using namespace Dorvale;

QStringList SettingsFormLayout::sections() const
{
    using SettingsUIKit::StandardSettingsForm::Section;
    // The flags are matched to the fields of Inputs by position, and since all are bools, a
    // swapped pair would still compile.
    const SettingsUIKit::StandardSettingsForm::Inputs inputs{m_showAbout, m_hasLanguageTitle, m_hasLanguageBinding,
                                                             m_hasLaunchAtLoginTitle, m_hasFooter};
    QStringList names;
    for (const Section section : SettingsUIKit::StandardSettingsForm::sections(inputs)) {
        switch (section) {
        case Section::about: names.push_back(QStringLiteral("about")); break;
        case Section::languageAndLaunch: names.push_back(QStringLiteral("languageAndLaunch")); break;
        case Section::language: names.push_back(QStringLiteral("language")); break;
        case Section::launchAtLogin: names.push_back(QStringLiteral("launchAtLogin")); break;
        case Section::appContent: names.push_back(QStringLiteral("appContent")); break;
        case Section::footer: names.push_back(QStringLiteral("footer")); break;
        }
    }
    return names;
}
