#include "DorvaleCore/VarnLibraryApp.h"

#include "RecordJson.h"

#include "LocalizationKit/CLILocalization.h"

#include "PlatformKit/Text.h"

using namespace DorvaleCore;

namespace {

std::optional<std::string> trimmedVersion(const std::optional<std::string>& version)
{
    if (!version) {
        return std::nullopt;
    }
    std::string trimmed = PlatformKit::trimWhitespaceAndNewlines(*version);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    return trimmed;
}

std::string pendingUpdateLabel(const std::string& version)
{
    return LocalizationKit::CLILocalization::format("Models.return-2", {version});
}

}  // namespace

VarnLibraryApp VarnLibraryApp::make(VarnLibraryApp fields, std::optional<bool> updateAvailable)
{
    fields.updateAvailable = updateAvailable.value_or(fields.versionUpdate || fields.sourceStale);
    return fields;
}

std::optional<std::string> VarnLibraryApp::versionLabel() const
{
    const std::optional<std::string> source = trimmedVersion(version);
    const std::optional<std::string> current = trimmedVersion(installedVersion);
    if (!installed) {
        return source;
    }
    if (!updateAvailable) {
        return current ? current : source;
    }
    if (current && source && *current != *source) {
        return *current + " \u2192 " + *source;
    }
    if (current) {
        return pendingUpdateLabel(*current);
    }
    if (source) {
        return pendingUpdateLabel(*source);
    }
    return std::nullopt;
}

PlatformKit::JsonValue VarnLibraryApp::toJson() const
{
    PlatformKit::JsonValue json = PlatformKit::JsonValue::object();
    const auto optional = [&json](const char* key, const auto& value) {
        if (value) {
            json[key] = *value;
        }
    };
    json["id"] = id;
    json["displayName"] = displayName;
    json["bundleNames"] = bundleNames;
    optional("sourceDirectory", sourceDirectory);
    optional("version", version);
    optional("installedVersion", installedVersion);
    json["installed"] = installed;
    optional("installPath", installPath);
    json["installable"] = installable;
    json["entitled"] = entitled;
    json["versionUpdate"] = versionUpdate;
    json["sourceStale"] = sourceStale;
    json["updateAvailable"] = updateAvailable;
    json["summary"] = summary;
    optional("bundleIdentifier", bundleIdentifier);
    optional("productId", productId);
    return json;
}

VarnLibraryApp VarnLibraryApp::fromJson(const nlohmann::json& json)
{
    using namespace RecordJson;
    requireObject(json, "a library app");
    return VarnLibraryApp{
        .id = requiredString(json, "id"),
        .displayName = requiredString(json, "displayName"),
        .bundleNames = requiredStrings(json, "bundleNames"),
        .sourceDirectory = optionalString(json, "sourceDirectory"),
        .version = optionalString(json, "version"),
        .installedVersion = optionalString(json, "installedVersion"),
        .installed = requiredBool(json, "installed"),
        .installPath = optionalString(json, "installPath"),
        .installable = requiredBool(json, "installable"),
        .entitled = requiredBool(json, "entitled"),
        .versionUpdate = requiredBool(json, "versionUpdate"),
        .sourceStale = requiredBool(json, "sourceStale"),
        .updateAvailable = requiredBool(json, "updateAvailable"),
        .summary = requiredString(json, "summary"),
        .bundleIdentifier = optionalString(json, "bundleIdentifier"),
        .productId = optionalInt(json, "productId"),
    };
}
