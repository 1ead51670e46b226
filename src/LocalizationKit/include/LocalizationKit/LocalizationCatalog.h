#pragma once

#include "LocalizationKit/StringsFile.h"

#include <optional>
#include <string>
#include <vector>

namespace LocalizationKit {

/// The "<code>.lproj/Localizable.strings" tables of one localization root, read
/// directly from the files: the second chance of a lookup that the bundle missed.
/// Nothing is cached; every call reads the files it needs.
struct LocalizationCatalog {
    std::string root;  ///< the folder that holds the "<code>.lproj" folders

    /// The language codes present ("Base" is never one), sorted.
    [[nodiscard]] std::vector<std::string> availableLocalizations() const;

    /// The available language that best fits the preferred languages (most preferred
    /// first); "en" when none fits and it is available, else the first code; absent
    /// when no language is available.
    [[nodiscard]] std::optional<std::string> systemLocalization(const std::vector<std::string>& preferredLanguages) const;

    /// The text of the key in the first table that holds it, trying the preferred codes,
    /// then "en", then every available code (each code once).
    [[nodiscard]] std::optional<std::string> string(const std::string& key,
                                                    const std::vector<std::string>& preferredCodes) const;

    /// The table of one language: its file read as a property list, else by the quoted
    /// pairs it holds. Absent when the file is missing or not UTF-8/UTF-16 text.
    [[nodiscard]] std::optional<StringsFile::Table> table(const std::string& code) const;

    bool operator==(const LocalizationCatalog&) const = default;
};

}  // namespace LocalizationKit
