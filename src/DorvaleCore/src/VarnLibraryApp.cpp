/*
 * Describes one application of the library: settles its update flag, words its version for display
 * and converts it to and from JSON. Versions are trimmed for display only, where a blank one
 * counts as absent; JSON carries them as they stand.
 */
#include "DorvaleCore/VarnLibraryApp.h"

#include "LocalizationKit/CLILocalization.h"

#include "PlatformKit/JsonDecoder.h"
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

// An explicit updateAvailable wins even when it is false; without one, either versionUpdate or
// sourceStale sets the flag. Whatever value the passed fields held for it is overwritten.
VarnLibraryApp VarnLibraryApp::make(VarnLibraryApp fields, std::optional<bool> updateAvailable)
{
    fields.updateAvailable = updateAvailable.value_or(fields.versionUpdate || fields.sourceStale);
    return fields;
}

// An app that is not installed shows the source version; one installed without an update shows its
// installed version, or the source's if that is absent. An update between two different versions
// shows both, as in "1.2 → 1.3".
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
    // Reached when the source version is absent or equal to the installed one, as with a stale
    // source at an unchanged version, where an arrow would have no second version to show.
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
    // Leaves the key out for an absent value instead of writing null, which matches the optional
    // reads in fromJson.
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

// updateAvailable is taken as stored and not worked out again through make, so an explicit choice
// made there survives the round trip.
VarnLibraryApp VarnLibraryApp::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    decoder.requireObject();
    return VarnLibraryApp{
        .id = decoder.requiredString("id"),
        .displayName = decoder.requiredString("displayName"),
        .bundleNames = decoder.requiredStringArray("bundleNames"),
        .sourceDirectory = decoder.optionalString("sourceDirectory"),
        .version = decoder.optionalString("version"),
        .installedVersion = decoder.optionalString("installedVersion"),
        .installed = decoder.requiredBool("installed"),
        .installPath = decoder.optionalString("installPath"),
        .installable = decoder.requiredBool("installable"),
        .entitled = decoder.requiredBool("entitled"),
        .versionUpdate = decoder.requiredBool("versionUpdate"),
        .sourceStale = decoder.requiredBool("sourceStale"),
        .updateAvailable = decoder.requiredBool("updateAvailable"),
        .summary = decoder.requiredString("summary"),
        .bundleIdentifier = decoder.optionalString("bundleIdentifier"),
        .productId = decoder.optionalInt("productId"),
    };
}
