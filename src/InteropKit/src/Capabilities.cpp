#include "InteropKit/Capabilities.h"

#include "InteropKit/CapabilitiesIdentity.h"
#include "InteropKit/HostPlatform.h"
#include "InteropKit/JsonCoding.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/FileSystem.h"

#include <utility>

using namespace InteropKit;
using JsonCoding::decodeMember;
using JsonCoding::decodeOptionalMember;

namespace {

// Reads `key` as T; anything unusable (absent, null, wrong shape) gives nothing.
template <class T>
std::optional<T> leniently(const nlohmann::json& object, const std::string& key)
{
    const auto member = object.find(key);
    if (member == object.end()) {
        return std::nullopt;
    }
    try {
        return JsonCoding::decodeValue<T>(*member);
    } catch (const PlatformKit::JsonDecodeError&) {
        return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::vector<Capabilities::Command> readCommands(const nlohmann::json& json)
{
    if (auto commands = leniently<std::vector<Capabilities::Command>>(json, "commands")) {
        return std::move(*commands);
    }
    // Older manifests list the command names alone.
    std::vector<Capabilities::Command> commands;
    if (const auto names = leniently<std::vector<std::string>>(json, "commands")) {
        for (const std::string& name : *names) {
            commands.push_back(Capabilities::Command{name, "", false});
        }
    }
    return commands;
}

}  // namespace

Capabilities::Command Capabilities::Command::fromJson(const nlohmann::json& json)
{
    return Command{decodeMember<std::string>(json, "name"), decodeMember<std::string>(json, "summary"),
                   decodeMember<bool>(json, "json")};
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
    return StateFile{decodeMember<std::string>(json, "path"), decodeMember<std::string>(json, "what")};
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
    return Health{decodeMember<std::string>(json, "command"), decodeMember<std::string>(json, "freshness")};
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
    return StateRoot{decodeMember<std::string>(json, "env")};
}

PlatformKit::JsonValue Capabilities::StateRoot::toJson() const
{
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    object["env"] = env;
    return object;
}

Capabilities::Dependency Capabilities::Dependency::fromJson(const nlohmann::json& json)
{
    return Dependency{
        decodeMember<std::string>(json, "id"),
        decodeMember<std::string>(json, "kind"),
        decodeMember<std::string>(json, "ref"),
        decodeMember<bool>(json, "required"),
        decodeMember<std::string>(json, "why"),
        decodeOptionalMember<std::vector<std::string>>(json, "commands"),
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
    if (commands) {
        object["commands"] = *commands;
    }
    return object;
}

Capabilities::Document Capabilities::Document::fromJson(const nlohmann::json& json)
{
    return Document{
        decodeMember<std::string>(json, "id"),    decodeMember<std::string>(json, "name"),
        decodeMember<std::string>(json, "kind"),  decodeMember<std::string>(json, "layer"),
        decodeMember<std::string>(json, "trigger"), decodeMember<std::string>(json, "path"),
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

const std::map<std::string, int, std::less<>>& Capabilities::DocumentLayer::rank()
{
    static const std::map<std::string, int, std::less<>> table{
        {std::string(user), 0},         {std::string(workspace), 1},   {std::string(app), 2},
        {std::string(hostOfficial), 3}, {std::string(homePointer), 4}, {std::string(bundled), 5},
    };
    return table;
}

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

Capabilities Capabilities::fromJson(const nlohmann::json& json)
{
    if (!json.is_object()) {
        throw PlatformKit::JsonDecodeError("expected a capability manifest object");
    }
    Capabilities manifest;
    manifest.name = decodeMember<std::string>(json, "name");
    manifest.purpose = decodeOptionalMember<std::string>(json, "purpose").value_or("");
    manifest.stateRoot = decodeOptionalMember<StateRoot>(json, "stateRoot");
    manifest.version = decodeMember<std::string>(json, "version");
    manifest.cli = decodeMember<std::string>(json, "cli");
    manifest.commands = readCommands(json);
    manifest.state = leniently<std::vector<StateFile>>(json, "state").value_or(std::vector<StateFile>{});
    manifest.health = leniently<Health>(json, "health").value_or(Health{});
    manifest.depends = decodeOptionalMember<std::vector<Dependency>>(json, "depends").value_or(std::vector<Dependency>{});
    manifest.documents = decodeOptionalMember<std::vector<Document>>(json, "documents").value_or(std::vector<Document>{});
    manifest.procedures =
        decodeOptionalMember<std::vector<Procedure>>(json, "procedures").value_or(std::vector<Procedure>{});
    using Exchanges = std::vector<AppCLIExchange::Advertised>;
    if (auto exchanges = decodeOptionalMember<Exchanges>(json, "exchanges")) {
        manifest.exchanges = std::move(*exchanges);
    } else {
        // Manifests written before the rename carry the list as `facts`.
        manifest.exchanges = decodeOptionalMember<Exchanges>(json, "facts").value_or(Exchanges{});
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
    object["commands"] = JsonCoding::encodeList(commands);
    object["state"] = JsonCoding::encodeList(state);
    object["health"] = health.toJson();
    object["depends"] = JsonCoding::encodeList(depends);
    object["documents"] = JsonCoding::encodeList(documents);
    object["procedures"] = JsonCoding::encodeList(procedures);
    object["exchanges"] = JsonCoding::encodeList(exchanges);
    return object;
}

Capabilities Capabilities::normalizedForRegistry() const
{
    Capabilities copy = *this;
    copy.cli = resolveAbsoluteCLI(cli);
    copy.health.command = copy.cli + " capabilities";
    return copy;
}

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
