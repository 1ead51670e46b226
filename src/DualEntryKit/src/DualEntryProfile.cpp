/*
 * Builds the profile that the rest of the kit works from, out of a bundle's package-identity JSON.
 * loadFromPackageIdentity tries several places and hands each to load, which needs just a tool
 * name and fills in defaults for whatever else is absent or of the wrong type. The mode names are
 * translated both ways by rawValue and dualEntryModeFromRaw.
 */
#include "DualEntryKit/DualEntryProfile.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Json.h"
#include "PlatformKit/Text.h"

#include <algorithm>

using namespace DualEntryKit;

namespace {

constexpr std::uint64_t defaultMaxSafeCLIBytes = 5'000'000;

// A member of another type counts as absent, so the caller's fallback applies and no JSON
// exception is thrown.
std::optional<std::string> stringMember(const nlohmann::json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

}  // namespace

std::string_view DualEntryKit::rawValue(DualEntryMode mode)
{
    switch (mode) {
    case DualEntryMode::helpers: return "helpers";
    case DualEntryMode::argv: return "argv";
    case DualEntryMode::cliOnly: return "cli_only";
    }
    // Reached only by a value outside the enumeration. A `default` label would do the same but
    // silence compiler warnings about a newly added mode.
    return "helpers";
}

std::optional<DualEntryMode> DualEntryKit::dualEntryModeFromRaw(std::string_view raw)
{
    // Searching through rawValue keeps each spelling in one place, but a new mode must be added to
    // this list as well. The match is exact: "CLI_ONLY" gives nothing.
    for (const auto mode : {DualEntryMode::helpers, DualEntryMode::argv, DualEntryMode::cliOnly}) {
        if (rawValue(mode) == raw) {
            return mode;
        }
    }
    return std::nullopt;
}

// The set drops an alias that repeats the product name. Aliases are compared as written, without
// trimming.
std::set<std::string> DualEntryProfile::cliNames() const
{
    std::set<std::string> names(cliAliases.begin(), cliAliases.end());
    names.insert(cliProductName);
    return names;
}

const std::set<std::string>& DualEntryProfile::defaultCLISubcommands()
{
    // Built once, on the first call, and valid until the program ends. Option forms such as "-v"
    // are in it too, so outside argv mode they count as tool use when they come first.
    static const std::set<std::string> words = {
        "version", "--version", "-v", "help", "--help", "-h", "list", "status", "install", "doctor", "dual-entry",
        "check", "verify", "sync", "run", "start", "stop", "seed", "hosts", "guests", "refresh", "open",
    };
    return words;
}

std::optional<DualEntryProfile> DualEntryProfile::load(const std::string& identityPath)
{
    const auto text = PlatformKit::readFile(identityPath);
    if (!text) {
        return std::nullopt;
    }
    const auto object = PlatformKit::parseJsonIfValid(*text);
    if (!object || !object->is_object()) {
        return std::nullopt;
    }
    // An empty "cli_product" does not fall back to "cli": it names no tool.
    const std::string cli = PlatformKit::trimWhitespaceAndNewlines(
        stringMember(*object, "cli_product").value_or(stringMember(*object, "cli").value_or("")));
    if (cli.empty()) {
        return std::nullopt;
    }
    // Without "gui_product" both programs share one name, and that makes argv the default mode
    // below.
    const auto gui = stringMember(*object, "gui_product");
    const std::string guiName = gui ? PlatformKit::trimWhitespaceAndNewlines(*gui) : cli;

    const auto declaredMode = stringMember(*object, "dual_entry");
    // An unknown mode is treated like a missing one: the names then decide.
    const auto mode = declaredMode ? dualEntryModeFromRaw(PlatformKit::trimWhitespaceAndNewlines(*declaredMode)) : std::nullopt;

    // Aliases are taken all or none, because the conversion to strings would throw on another
    // type. A list of "ab" and 3 gives no aliases.
    std::vector<std::string> aliases;
    if (const auto found = object->find("cli_aliases"); found != object->end() && found->is_array()
        && std::all_of(found->begin(), found->end(), [](const auto& alias) { return alias.is_string(); })) {
        aliases = found->get<std::vector<std::string>>();
    }

    // The values go by position, so their order must follow the fields of DualEntryProfile. With
    // tool "foo" and GUI "Foo" and no mode given, the result is helpers mode and the stamp folder
    // ".foo".
    return DualEntryProfile{
        mode.value_or(guiName == cli ? DualEntryMode::argv : DualEntryMode::helpers),
        guiName,
        cli,
        std::move(aliases),
        defaultCLISubcommands(),
        "." + cli,
        "cli-install-version",
        defaultMaxSafeCLIBytes,
        "DUAL_ENTRY_VERSION_PROBE",
    };
}

std::optional<DualEntryProfile> DualEntryProfile::loadFromPackageIdentity(const LocalizationKit::Bundle& bundle)
{
    std::vector<std::string> candidates;
    if (auto resource = bundle.pathForResource("package-identity", "json")) {
        candidates.push_back(std::move(*resource));
    }
    candidates.push_back(PlatformKit::appendingPathComponent(bundle.path(), "Contents/Resources/package-identity.json"));
    candidates.push_back(PlatformKit::appendingPathComponent(bundle.path(), "package-identity.json"));
    // A file that exists but is refused by load does not end the search; the next place still gets
    // its turn.
    for (const auto& candidate : candidates) {
        if (auto profile = load(candidate)) {
            return profile;
        }
    }
    return std::nullopt;
}
