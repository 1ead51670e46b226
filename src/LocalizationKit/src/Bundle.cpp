/*
 * Reads folders laid out as application bundles or as plain resource folders: where the resources
 * lie, which languages they offer, the texts of one table and the Info.plist values. A bundle
 * holds just its paths; lookups go back to the disk each time, so a caller with many keys does
 * better to keep the result of localizedTable. Text lookup tries the table directly in the
 * resource folder, then the one of the language that best fits the environment. Missing or
 * unreadable files give empty results or the key itself.
 */
#include "LocalizationKit/Bundle.h"

#include "LocalizationKit/PreferredLanguages.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/PropertyList.h"

#include <algorithm>
#include <filesystem>

using namespace LocalizationKit;

namespace {

constexpr std::string_view lprojExtension = ".lproj";
constexpr const char* tableFileName = "Localizable.strings";

}  // namespace

Bundle::Bundle(std::string path, std::string resourcePath, std::optional<std::string> executablePath)
    : m_path(std::move(path)), m_resourcePath(std::move(resourcePath)), m_executablePath(std::move(executablePath))
{
}

Bundle Bundle::main()
{
    return forExecutable(PlatformKit::currentExecutablePath());
}

Bundle Bundle::forExecutable(const std::string& executablePath)
{
    // /A/X.app/Contents/MacOS/X gives the bundle /A/X.app with resources in
    // /A/X.app/Contents/Resources; /usr/bin/x gives /usr/bin for both. A tool in Contents/Helpers
    // also takes the second way, since its folder is not named MacOS.
    const std::string folder = PlatformKit::deletingLastPathComponent(executablePath);
    const std::string contents = PlatformKit::deletingLastPathComponent(folder);
    if (PlatformKit::lastPathComponent(folder) == "MacOS" && PlatformKit::lastPathComponent(contents) == "Contents") {
        return Bundle(PlatformKit::deletingLastPathComponent(contents),
                      PlatformKit::appendingPathComponent(contents, "Resources"), executablePath);
    }
    return Bundle(folder, folder, executablePath);
}

std::optional<Bundle> Bundle::open(const std::string& path)
{
    if (!PlatformKit::isDirectory(path)) {
        return std::nullopt;
    }
    const std::string contents = PlatformKit::appendingPathComponent(path, "Contents");
    if (!PlatformKit::isDirectory(contents)) {
        // A flat folder, such as ko.lproj, is its own resource folder.
        return Bundle(path, path, std::nullopt);
    }
    std::optional<std::string> executable;
    // A missing Info.plist, or one without a usable name, leaves the executable empty but does not
    // stop the bundle from opening.
    if (const auto info = PlatformKit::readPropertyList(PlatformKit::appendingPathComponent(contents, "Info.plist"));
        info && info->is_object()) {
        if (const auto name = info->find("CFBundleExecutable"); name != info->end() && name->is_string()) {
            executable = PlatformKit::appendingPathComponent(PlatformKit::appendingPathComponent(contents, "MacOS"),
                                                             name->get<std::string>());
        }
    }
    return Bundle(path, PlatformKit::appendingPathComponent(contents, "Resources"), std::move(executable));
}

std::vector<std::string> Bundle::localizations() const
{
    return localizationsIn(m_resourcePath);
}

std::vector<std::string> Bundle::localizationsIn(const std::string& folder)
{
    std::vector<std::string> codes;
    std::error_code error;
    // The error_code forms keep a missing or unreadable folder from throwing; the loop just ends
    // with what it has gathered.
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        // Asking for more than the bare extension keeps a folder named ".lproj" from yielding an
        // empty code; Base.lproj names no language.
        if (name.size() > lprojExtension.size() && name.ends_with(lprojExtension) && name != "Base.lproj") {
            codes.push_back(name.substr(0, name.size() - lprojExtension.size()));
        }
    }
    // Directory order is unspecified; sorting makes the first-fit choice and the codes.front()
    // fallback in preferredLocalization repeatable.
    std::sort(codes.begin(), codes.end());
    return codes;
}

std::optional<std::string> Bundle::pathForResource(const std::string& name, const std::string& type) const
{
    const std::string path = PlatformKit::appendingPathComponent(m_resourcePath, name + "." + type);
    if (!PlatformKit::fileExists(path)) {
        return std::nullopt;
    }
    return path;
}

std::optional<std::string> Bundle::preferredLocalization() const
{
    const auto codes = localizations();
    if (codes.empty()) {
        return std::nullopt;
    }
    return PreferredLanguages::match(codes, PreferredLanguages::current()).value_or(codes.front());
}

StringsFile::Table Bundle::localizedTable() const
{
    // Succeeds for a bundle opened on a language folder, where the table lies at the top; a table
    // here also wins over those in language folders.
    if (auto table = StringsFile::readTable(PlatformKit::appendingPathComponent(m_resourcePath, tableFileName))) {
        return std::move(*table);
    }
    if (const auto code = preferredLocalization()) {
        const std::string folder = PlatformKit::appendingPathComponent(m_resourcePath, *code + std::string(lprojExtension));
        if (auto table = StringsFile::readTable(PlatformKit::appendingPathComponent(folder, tableFileName))) {
            return std::move(*table);
        }
    }
    return {};
}

std::string Bundle::localizedString(const std::string& key) const
{
    const auto table = localizedTable();
    const auto found = table.find(key);
    return found == table.end() ? key : found->second;
}

nlohmann::json Bundle::infoDictionary() const
{
    const std::string contents = PlatformKit::appendingPathComponent(m_path, "Contents");
    // Without a Contents folder the Info.plist is expected at the top of the bundle.
    const std::string plist = PlatformKit::appendingPathComponent(
        PlatformKit::isDirectory(contents) ? contents : m_path, "Info.plist");
    auto info = PlatformKit::readPropertyList(plist);
    // A list or plain value at the root counts as no dictionary, so callers can look up keys
    // without checking the type.
    if (!info || !info->is_object()) {
        return nlohmann::json::object();
    }
    return std::move(*info);
}

std::optional<nlohmann::json> Bundle::infoValue(const std::string& key) const
{
    const nlohmann::json info = infoDictionary();
    const auto found = info.find(key);
    if (found == info.end()) {
        return std::nullopt;
    }
    return *found;
}

std::optional<std::string> Bundle::infoString(const std::string& key) const
{
    const auto value = infoValue(key);
    if (!value || !value->is_string()) {
        return std::nullopt;
    }
    return value->get<std::string>();
}

std::optional<std::string> Bundle::bundleIdentifier() const
{
    auto identifier = infoString("CFBundleIdentifier");
    if (identifier && identifier->empty()) {
        return std::nullopt;
    }
    return identifier;
}
