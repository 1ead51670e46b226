/*
 * Builds a package identity from two JSON-like objects, one from a property list and one from an
 * identity file. load() reads the files and keeps only objects, then merged() flattens each into a
 * map of trimmed texts and fills the fields by precedence. The two maps stay in the result, so
 * value(), plistValue() and identityValue() can later answer for keys that have no field of their
 * own. Bad input shows up as absent values, not as errors.
 */
#include "PackageIdentityKit/AppIdentity.h"

#include "PackageIdentityKit/AppIdentityKeys.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Json.h"
#include "PlatformKit/PropertyList.h"
#include "PlatformKit/Text.h"

using namespace PackageIdentityKit;

namespace {

using StringMap = std::map<std::string, std::string>;

// Only top-level texts are kept; numbers, booleans, arrays and nested objects are skipped. Absent
// input or a value that is not an object gives an empty map.
StringMap stringMap(const std::optional<nlohmann::json>& object)
{
    StringMap map;
    if (!object || !object->is_object()) {
        return map;
    }
    for (const auto& [key, value] : object->items()) {
        if (value.is_string()) {
            // Dropping blank texts here is what makes the fallbacks work: a purpose of "  " in the
            // property list never enters the map, so firstOf() moves on to the identity file's
            // purpose.
            if (std::string text = PlatformKit::trimWhitespaceAndNewlines(value.get<std::string>()); !text.empty()) {
                map.emplace(key, std::move(text));
            }
        }
    }
    return map;
}

// Elements that are not text or are blank are left out one by one, without rejecting the rest:
// ["a", 3, " b "] gives "a" and "b". Order and duplicates are kept.
std::vector<std::string> stringArray(const std::optional<nlohmann::json>& object, std::string_view key)
{
    std::vector<std::string> values;
    if (!object || !object->is_object()) {
        return values;
    }
    const auto found = object->find(key);
    if (found == object->end() || !found->is_array()) {
        return values;
    }
    for (const auto& element : *found) {
        if (element.is_string()) {
            if (std::string text = PlatformKit::trimWhitespaceAndNewlines(element.get<std::string>()); !text.empty()) {
                values.push_back(std::move(text));
            }
        }
    }
    return values;
}

std::optional<std::string> lookup(const StringMap& map, std::string_view key)
{
    // The map's default comparison takes only std::string keys, so the view has to be copied for
    // the search.
    const auto found = map.find(std::string(key));
    if (found == map.end()) {
        return std::nullopt;
    }
    return found->second;
}

/// The first source that has a value.
std::optional<std::string> firstOf(std::initializer_list<std::optional<std::string>> sources)
{
    // The list's elements are all evaluated before the call, so their order sets precedence only
    // and does not save a lookup.
    for (const auto& source : sources) {
        if (source) {
            return source;
        }
    }
    return std::nullopt;
}

// Filters out files that parse but hold an array or a bare value, so load() treats them like
// unreadable ones. An empty object passes and counts as read.
std::optional<nlohmann::json> readObject(const std::optional<nlohmann::json>& value)
{
    if (value && value->is_object()) {
        return value;
    }
    return std::nullopt;
}

}  // namespace

AppIdentity AppIdentity::merged(const std::optional<nlohmann::json>& plist,
                                const std::optional<nlohmann::json>& identity,
                                std::optional<std::string> sourceURL,
                                std::optional<std::string> plistURL,
                                std::optional<std::string> packageIdentityURL)
{
    namespace Keys = AppIdentityKeys;
    StringMap p = stringMap(plist);
    StringMap j = stringMap(identity);
    AppIdentity result;
    result.purpose = firstOf({lookup(p, Keys::purposePlistKey), lookup(j, Keys::identityPurposeKey)});
    result.stateRootEnv = firstOf({lookup(p, Keys::stateRootEnvPlistKey), lookup(j, Keys::identityStateRootEnvKey)});
    result.version = firstOf({lookup(p, Keys::shortVersionPlistKey), lookup(j, Keys::identityVersionKey)});
    result.bundleIdentifier = lookup(p, Keys::bundleIdentifierPlistKey);
    result.bundleName = lookup(p, Keys::bundleNamePlistKey);
    result.bundleDisplayName = lookup(p, Keys::displayNamePlistKey);
    result.bundleVersion = lookup(p, Keys::bundleVersionPlistKey);
    result.executableName = lookup(p, Keys::executablePlistKey);
    result.cli = firstOf({lookup(j, Keys::identityCLIKey), lookup(j, Keys::identityCLIProductKey)});
    result.cliProduct = lookup(j, Keys::identityCLIProductKey);
    result.guiProduct = lookup(j, Keys::identityGUIProductKey);
    // Uses the bundle fields set above, so it must come after them. With no display in the
    // identity file and only CFBundleName "Foo", display becomes "Foo".
    result.display = firstOf({lookup(j, Keys::identityDisplayKey), result.bundleDisplayName, result.bundleName});
    result.formerCLINames = stringArray(identity, Keys::identityFormerCLINamesKey);
    result.extraCLIs = stringArray(identity, Keys::identityExtraCLIsKey);
    result.appAliases = stringArray(identity, Keys::identityAppAliasesKey);
    result.sourceURL = std::move(sourceURL);
    result.plistURL = std::move(plistURL);
    result.packageIdentityURL = std::move(packageIdentityURL);
    // The maps are moved out last because the lookups above still need them; a lookup in p or j
    // placed below would no longer find its entries.
    result.plistStrings = std::move(p);
    result.identityStrings = std::move(j);
    return result;
}

AppIdentity AppIdentity::fromIdentity(const nlohmann::json& identity)
{
    return merged(std::nullopt, identity);
}

AppIdentity AppIdentity::fromPropertyList(const nlohmann::json& plist)
{
    return merged(plist, std::nullopt);
}

std::optional<AppIdentity> AppIdentity::load(const std::optional<std::string>& plistURL,
                                             const std::optional<std::string>& identityURL,
                                             const std::optional<std::string>& sourceURL)
{
    const auto plist = plistURL ? readObject(PlatformKit::readPropertyList(*plistURL)) : std::nullopt;
    std::optional<nlohmann::json> identity;
    if (identityURL) {
        if (const auto text = PlatformKit::readFile(*identityURL)) {
            identity = readObject(PlatformKit::parseJsonIfValid(*text));
        }
    }
    // One readable file is enough to go on; the fields of the other then stay absent or use their
    // fallbacks.
    if (!plist && !identity) {
        return std::nullopt;
    }
    // Both paths are passed on as given, so the path of a file that did not read is recorded too
    // when the other one did.
    return merged(plist, identity, sourceURL, plistURL, identityURL);
}

std::optional<std::string> AppIdentity::displayName() const
{
    // merged() already applies these fallbacks to display; repeating them covers an object whose
    // fields were set directly.
    return firstOf({display, bundleDisplayName, bundleName});
}

std::optional<std::string> AppIdentity::value(std::string_view plistKey, std::string_view identityKey) const
{
    return firstOf({plistValue(plistKey), identityValue(identityKey)});
}

std::optional<std::string> AppIdentity::plistValue(std::string_view key) const
{
    return lookup(plistStrings, key);
}

std::optional<std::string> AppIdentity::identityValue(std::string_view key) const
{
    return lookup(identityStrings, key);
}
