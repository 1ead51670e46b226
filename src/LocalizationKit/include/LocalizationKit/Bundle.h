#pragma once

#include "LocalizationKit/StringsFile.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace LocalizationKit {

/// A bundle kept as a plain folder, as the platform's bundle object sees it. A bundle
/// with a "Contents" folder (an application) has its resources in Contents/Resources
/// and its executable named by Contents/Info.plist; any other folder (a resource
/// bundle, a language folder, the folder of a command-line tool) is flat: its
/// resources are the folder itself. Bundles are equal when their folders are.
class Bundle final {
public:
    /// The bundle of the running executable: <X>.app when it lies in <X>.app/Contents/MacOS,
    /// else the folder that holds it.
    [[nodiscard]] static Bundle main();
    /// The bundle that `main` gives for an executable at this path.
    [[nodiscard]] static Bundle forExecutable(const std::string& executablePath);
    /// The bundle at a folder; absent when the path is not a folder.
    [[nodiscard]] static std::optional<Bundle> open(const std::string& path);

    [[nodiscard]] const std::string& path() const { return m_path; }
    [[nodiscard]] const std::optional<std::string>& executablePath() const { return m_executablePath; }
    [[nodiscard]] const std::string& resourcePath() const { return m_resourcePath; }

    /// The language codes of the "<code>.lproj" folders among the resources, without
    /// "Base", sorted.
    [[nodiscard]] std::vector<std::string> localizations() const;
    /// The same for any folder; empty when it cannot be listed.
    [[nodiscard]] static std::vector<std::string> localizationsIn(const std::string& folder);

    /// The language the user's preferred languages pick from `localizations`, else the
    /// first of them; absent when there are none.
    [[nodiscard]] std::optional<std::string> preferredLocalization() const;

    /// resources/<name>.<type> when something exists there.
    [[nodiscard]] std::optional<std::string> pathForResource(const std::string& name, const std::string& type) const;

    /// The "Localizable.strings" table the bundle answers from: the one among its
    /// resources, else the one in the language folder that the user's preferred
    /// languages pick. Empty when there is none. Read anew on every call.
    [[nodiscard]] StringsFile::Table localizedTable() const;

    /// The text of the key in `localizedTable`, or the key itself.
    [[nodiscard]] std::string localizedString(const std::string& key) const;

    /// The bundle's information dictionary (Contents/Info.plist of an application,
    /// Info.plist of a flat bundle), read anew on every call; an empty object when it is
    /// missing or not a dictionary.
    [[nodiscard]] nlohmann::json infoDictionary() const;
    /// One value of the information dictionary; absent when the key is missing.
    [[nodiscard]] std::optional<nlohmann::json> infoValue(const std::string& key) const;
    /// One text value of the information dictionary; absent when missing or not a text.
    [[nodiscard]] std::optional<std::string> infoString(const std::string& key) const;
    /// CFBundleIdentifier when it is a non-empty text; absent otherwise.
    [[nodiscard]] std::optional<std::string> bundleIdentifier() const;

    bool operator==(const Bundle& other) const { return m_path == other.m_path; }

private:
    Bundle(std::string path, std::string resourcePath, std::optional<std::string> executablePath);

    std::string m_path;
    std::string m_resourcePath;
    std::optional<std::string> m_executablePath;
};

}  // namespace LocalizationKit
