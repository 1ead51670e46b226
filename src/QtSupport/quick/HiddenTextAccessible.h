#pragma once

/// How assistive technology hears a text field that hides what is typed (a password, a
/// token): by the label it shows, as a password field, and never by the secret. Qt Quick
/// leaves such a field unnamed and hands the typed text out as its value and text.
namespace Dorvale::HiddenTextAccessible {

/// Call once, after the QGuiApplication exists and before any window is built; later
/// calls do nothing.
void install();

}  // namespace Dorvale::HiddenTextAccessible
