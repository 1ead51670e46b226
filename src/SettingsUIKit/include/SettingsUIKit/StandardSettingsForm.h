#pragma once

#include <vector>

namespace SettingsUIKit {

/// The order of the standard settings form's sections, and the footer slot through
/// which an enclosing view hands the form a last section and learns whether any form
/// showed it.
namespace StandardSettingsForm {

enum class Section {
    about,                   ///< the about block of the main bundle
    languageAndLaunch,       ///< the language picker, then the launch-at-login switch
    language,                ///< the language picker alone
    launchAtLogin,           ///< the launch-at-login switch alone
    appContent,              ///< the application's own sections
    footer,                  ///< the view found in the footer slot
};

/// What the form was given.
struct Inputs {
    bool showAbout = false;
    bool hasLanguageTitle = false;
    bool hasLanguageBinding = false;
    bool hasLaunchAtLoginTitle = false;
    bool hasFooter = false;  ///< the footer slot holds a view
};

/// About, then language (with the switch when titled), or the switch alone, then the
/// application's content, then the footer when there is one.
[[nodiscard]] std::vector<Section> sections(const Inputs& inputs);

/// The footer-consumed preference: false until a form reports that it showed the
/// footer; reports combine by logical or.
class FooterConsumed final {
public:
    void report(bool consumed) { m_consumed = m_consumed || consumed; }
    [[nodiscard]] bool value() const { return m_consumed; }

private:
    bool m_consumed = false;
};

}  // namespace StandardSettingsForm

}  // namespace SettingsUIKit
