#pragma once

#include <string>
#include <string_view>
#include <vector>

/// The localized texts that the tool's entry prints itself (the note under the usage
/// text). They are taken from the bundle's tables when the tool is built, so answering
/// `help` loads no text or date library; the language is chosen as the localization
/// lookup chooses it: the user default "app.language" ("ko" or "en"), else the
/// preferred languages of the environment, else English.
namespace DorvaleCLI::EntryLocalization {

/// Language codes of the built-in tables, in the order they are matched.
[[nodiscard]] std::vector<std::string> availableLanguages();

/// The code of the language to print in.
[[nodiscard]] std::string languageCode();

/// The key's text in that language; the key itself when the tables lack it.
[[nodiscard]] std::string text(std::string_view key);
[[nodiscard]] std::string text(std::string_view key, std::string_view languageCode);

}  // namespace DorvaleCLI::EntryLocalization
