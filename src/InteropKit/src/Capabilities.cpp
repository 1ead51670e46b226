/*
 * Moves an app's capability manifest between JSON and memory, and prepares it for the registry.
 * Capabilities::fromJson insists on an object and fills the manifest key by key; toJson writes it
 * back, and each nested type has its own pair of the same two methods. Reading accepts older
 * shapes while writing uses just the current one, so reading and rewriting an old manifest
 * upgrades it. A manifest built from separate values takes its state root from
 * CapabilitiesIdentity, while a decoded one keeps what the JSON says. normalizedForRegistry works
 * on a copy and replaces the command with a resolved path.
 */
#include "InteropKit/Capabilities.h"

#include "InteropKit/CapabilitiesIdentity.h"
#include "InteropKit/HostPlatform.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/JsonDecoder.h"

#include <utility>

using namespace InteropKit;

namespace {

// Tries the list as command objects first, then as plain strings, and returns an empty list if
// neither reading yields a value. For ["list", "run"] the second reading gives two commands with
// an empty summary and json set to false.
std::vector<Capabilities::Command> readCommands(const PlatformKit::JsonDecoder& decoder)
{
    if (auto commands = decoder.lenientValue<std::vector<Capabilities::Command>>("commands")) {
        return std::move(*commands);
    }
    // Older manifests list the command names alone.
    std::vector<Capabilities::Command> commands;
    if (const auto names = decoder.lenientValue<std::vector<std::string>>("commands")) {
        for (const std::string& name : *names) {
            commands.push_back(Capabilities::Command{name, "", false});
        }
    }
    return commands;
}

}  // namespace

Capabilities::Command Capabilities::Command::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    return Command{decoder.requiredString("name"), decoder.requiredString("summary"),
                   decoder.requiredBool("json")};
}

PlatformKit::JsonValue Capabilities::Command::toJson() const
{
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    object["name"] = name;
    object["summary"] = summary;
    object["json"] = json;
    return object;
}

Capabilities::StateFile Capabilities::StateFile::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    return StateFile{decoder.requiredString("path"), decoder.requiredString("what")};
}

PlatformKit::JsonValue Capabilities::StateFile::toJson() const
{
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    object["path"] = path;
    object["what"] = what;
    return object;
}

Capabilities::Health Capabilities::Health::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    return Health{decoder.requiredString("command"), decoder.requiredString("freshness")};
}

PlatformKit::JsonValue Capabilities::Health::toJson() const
{
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    object["command"] = command;
    object["freshness"] = freshness;
    return object;
}

Capabilities::StateRoot Capabilities::StateRoot::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    return StateRoot{decoder.requiredString("env")};
}

PlatformKit::JsonValue Capabilities::StateRoot::toJson() const
{
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    object["env"] = env;
    return object;
}

Capabilities::Dependency Capabilities::Dependency::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    return Dependency{
        decoder.requiredString("id"),
        decoder.requiredString("kind"),
        decoder.requiredString("ref"),
        decoder.requiredBool("required"),
        decoder.requiredString("why"),
        decoder.optionalStringArray("commands"),
    };
}

PlatformKit::JsonValue Capabilities::Dependency::toJson() const
{
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    object["id"] = id;
    object["kind"] = kind;
    object["ref"] = ref;
    object["required"] = required;
    object["why"] = why;
    // An unset list is left out while a set but empty one is written, so the two stay distinct in
    // the output.
    if (commands) {
        object["commands"] = *commands;
    }
    return object;
}

Capabilities::Document Capabilities::Document::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    // All six values are strings, so the compiler cannot catch a swap: the order here has to match
    // the order of the fields in Document.
    return Document{
        decoder.requiredString("id"),    decoder.requiredString("name"),
        decoder.requiredString("kind"),  decoder.requiredString("layer"),
        decoder.requiredString("trigger"), decoder.requiredString("path"),
    };
}

PlatformKit::JsonValue Capabilities::Document::toJson() const
{
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    object["id"] = id;
    object["name"] = name;
    object["kind"] = kind;
    object["layer"] = layer;
    object["trigger"] = trigger;
    object["path"] = path;
    return object;
}

// Gives each layer its position, from 0 for user to 5 for bundled. The table is built on the first
// call and then shared, and its std::less<> comparator allows find with a string_view without
// making a std::string. A name outside the table has no entry, so callers have to handle a failed
// lookup.
const std::map<std::string, int, std::less<>>& Capabilities::DocumentLayer::rank()
{
    static const std::map<std::string, int, std::less<>> table{
        {std::string(user), 0},         {std::string(workspace), 1},   {std::string(app), 2},
        {std::string(hostOfficial), 3}, {std::string(homePointer), 4}, {std::string(bundled), 5},
    };
    return table;
}

// Callers of this form cannot pass a state root: it is looked up through CapabilitiesIdentity,
// then packed with the last four lists into Owned for the constructor below.
Capabilities::Capabilities(std::string name, std::string purpose, std::string version, std::string cli,
                           std::vector<Command> commands, std::vector<StateFile> state, Health health,
                           std::vector<Dependency> depends, std::vector<Document> documents,
                           std::vector<Procedure> procedures, std::vector<AppCLIExchange::Advertised> exchanges)
    : Capabilities(std::move(name), std::move(purpose), std::move(version), std::move(cli), std::move(commands),
                   std::move(state), std::move(health),
                   Owned{std::move(depends), std::move(documents), std::move(procedures), std::move(exchanges),
                         CapabilitiesIdentity::stateRoot()})
{
}

// Inside each initialiser's parentheses the name means the parameter, not the member. Each one
// moves from a source of its own, so the order in which the members are declared does not matter
// here.
Capabilities::Capabilities(std::string name, std::string purpose, std::string version, std::string cli,
                           std::vector<Command> commands, std::vector<StateFile> state, Health health, Owned owned)
    : name(std::move(name))
    , purpose(std::move(purpose))
    , stateRoot(std::move(owned.stateRoot))
    , version(std::move(version))
    , cli(std::move(cli))
    , commands(std::move(commands))
    , state(std::move(state))
    , health(std::move(health))
    , depends(std::move(owned.depends))
    , documents(std::move(owned.documents))
    , procedures(std::move(owned.procedures))
    , exchanges(std::move(owned.exchanges))
{
}

// Name, version and cli are required; the other parts fall back to empty values, or to no state
// root, when their reader returns nothing.
Capabilities Capabilities::fromJson(const nlohmann::json& json)
{
    if (!json.is_object()) {
        throw PlatformKit::JsonDecodeError("expected a capability manifest object");
    }
    const PlatformKit::JsonDecoder decoder(json);
    Capabilities manifest;
    manifest.name = decoder.requiredString("name");
    manifest.purpose = decoder.optionalString("purpose").value_or("");
    manifest.stateRoot = decoder.optionalValue<StateRoot>("stateRoot");
    manifest.version = decoder.requiredString("version");
    manifest.cli = decoder.requiredString("cli");
    manifest.commands = readCommands(decoder);
    manifest.state = decoder.lenientValue<std::vector<StateFile>>("state").value_or(std::vector<StateFile>{});
    manifest.health = decoder.lenientValue<Health>("health").value_or(Health{});
    manifest.depends = decoder.optionalValue<std::vector<Dependency>>("depends").value_or(std::vector<Dependency>{});
    manifest.documents = decoder.optionalValue<std::vector<Document>>("documents").value_or(std::vector<Document>{});
    manifest.procedures =
        decoder.optionalValue<std::vector<Procedure>>("procedures").value_or(std::vector<Procedure>{});
    using Exchanges = std::vector<AppCLIExchange::Advertised>;
    // `exchanges` wins whenever it yields a value, even an empty list; `facts` is consulted only
    // without one. toJson writes just `exchanges`, so the old key disappears on the next write.
    if (auto exchanges = decoder.optionalValue<Exchanges>("exchanges")) {
        manifest.exchanges = std::move(*exchanges);
    } else {
        // Manifests written before the rename carry the list as `facts`.
        manifest.exchanges = decoder.optionalValue<Exchanges>("facts").value_or(Exchanges{});
    }
    return manifest;
}

PlatformKit::JsonValue Capabilities::toJson() const
{
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    object["name"] = name;
    object["purpose"] = purpose;
    if (stateRoot) {
        object["stateRoot"] = stateRoot->toJson();
    }
    object["version"] = version;
    object["cli"] = cli;
    object["commands"] = PlatformKit::encodeJsonArray(commands);
    object["state"] = PlatformKit::encodeJsonArray(state);
    object["health"] = health.toJson();
    object["depends"] = PlatformKit::encodeJsonArray(depends);
    object["documents"] = PlatformKit::encodeJsonArray(documents);
    object["procedures"] = PlatformKit::encodeJsonArray(procedures);
    object["exchanges"] = PlatformKit::encodeJsonArray(exchanges);
    return object;
}

// Leaves this manifest untouched. The health command is replaced whatever it held, while its
// freshness is kept: a cli that resolves to /opt/bin/foo gives the health command `/opt/bin/foo
// capabilities`.
Capabilities Capabilities::normalizedForRegistry() const
{
    Capabilities copy = *this;
    copy.cli = resolveAbsoluteCLI(cli);
    // Built from copy.cli, not cli, so this must follow the line that resolves it.
    copy.health.command = copy.cli + " capabilities";
    return copy;
}

// Picks, in this order: the given path if it is absolute and executable, the first standard bin
// folder that holds an executable with the same base name, and last the path HostPlatform gives
// for that name. That last path is returned without a check, so it may not exist. For `/old/foo`
// that is no longer executable, the search goes on with `foo`.
std::string Capabilities::resolveAbsoluteCLI(std::string_view cli)
{
    // A relative path with folders is never resolved against the working folder; an
    // empty `cli` has an empty base name and so ends at the bin folder itself.
    const std::string baseName = PlatformKit::lastPathComponent(cli);
    if (cli.starts_with('/') && PlatformKit::isExecutableFile(std::string(cli))) {
        return std::string(cli);
    }
    for (const std::string& folder : HostPlatform::standardBinPaths()) {
        const std::string candidate = folder + "/" + baseName;
        if (PlatformKit::isExecutableFile(candidate)) {
            return candidate;
        }
    }
    return HostPlatform::cliBinPath(baseName);
}

std::string Capabilities::expandingTilde(std::string_view path)
{
    return PlatformKit::expandTilde(path);
}
