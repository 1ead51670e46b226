/*
 * Searches the language folders under one root for a key, going from the wanted languages to
 * English and then to the other languages found, so that a key missing in one language can still
 * get a text from another. Folders and tables are read anew on each call. Unlike in Bundle's
 * lookup, a table file that is no valid property list is still scanned for quoted pairs.
 */
#include "LocalizationKit/LocalizationCatalog.h"

#include "LocalizationKit/Bundle.h"
#include "LocalizationKit/PreferredLanguages.h"

#include "PlatformKit/FileSystem.h"

#include <algorithm>

using namespace LocalizationKit;

std::vector<std::string> LocalizationCatalog::availableLocalizations() const
{
    return Bundle::localizationsIn(root);
}

std::optional<std::string> LocalizationCatalog::systemLocalization(const std::vector<std::string>& preferredLanguages) const
{
    const auto codes = availableLocalizations();
    if (codes.empty()) {
        return std::nullopt;
    }
    if (auto code = PreferredLanguages::match(codes, preferredLanguages)) {
        return code;
    }
    // No preferred language fits: English if present, else the first code in sorted order.
    return std::find(codes.begin(), codes.end(), "en") != codes.end() ? "en" : codes.front();
}

std::optional<std::string> LocalizationCatalog::string(const std::string& key,
                                                       const std::vector<std::string>& preferredCodes) const
{
    std::vector<std::string> codes = preferredCodes;
    codes.emplace_back("en");
    for (auto& code : availableLocalizations()) {
        codes.push_back(std::move(code));
    }
    // The appended codes may repeat the wanted ones: "ko" wanted with folders en and ko gives ko,
    // en, en, ko, and `tried` cuts this to ko, en.
    std::vector<std::string> tried;
    for (const auto& code : codes) {
        if (std::find(tried.begin(), tried.end(), code) != tried.end()) {
            continue;
        }
        tried.push_back(code);
        if (const auto found = table(code)) {
            if (const auto text = found->find(key); text != found->end()) {
                return text->second;
            }
        }
    }
    return std::nullopt;
}

std::optional<StringsFile::Table> LocalizationCatalog::table(const std::string& code) const
{
    const std::string folder = PlatformKit::appendingPathComponent(root, code + ".lproj");
    const std::string path = PlatformKit::appendingPathComponent(folder, "Localizable.strings");
    if (!PlatformKit::fileExists(path)) {
        return std::nullopt;
    }
    const auto bytes = PlatformKit::readFile(path);
    const auto text = bytes ? StringsFile::decodeText(*bytes) : std::nullopt;
    if (!text) {
        return std::nullopt;
    }
    if (auto table = StringsFile::parsePropertyListText(*text)) {
        return table;
    }
    // May be empty; the key search then misses and goes on to the next code.
    return StringsFile::parsePairs(*text);
}
