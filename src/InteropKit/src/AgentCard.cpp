#include "InteropKit/AgentCard.h"

#include "InteropKit/JsonCoding.h"

using namespace InteropKit;
using JsonCoding::decodeMember;
using JsonCoding::decodeOptionalMember;
using JsonCoding::encodeList;

namespace {

void putOptional(PlatformKit::JsonValue& object, const char* key, const std::optional<std::string>& value)
{
    if (value) {
        object[key] = *value;
    }
}

template <class T>
void putOptionalList(PlatformKit::JsonValue& object, const char* key, const std::optional<std::vector<T>>& list)
{
    if (list) {
        object[key] = encodeList(*list);
    }
}

}  // namespace

std::optional<AgentCard::Source> AgentCard::sourceFromString(std::string_view text)
{
    for (const Source source : {Source::app, Source::registry, Source::fallback}) {
        if (toString(source) == text) {
            return source;
        }
    }
    return std::nullopt;
}

std::string_view AgentCard::toString(Source source)
{
    switch (source) {
    case Source::app:
        return "app";
    case Source::registry:
        return "registry";
    case Source::fallback:
        return "fallback";
    }
    return "app";
}

std::vector<std::string> AgentCard::cliCommandNames() const
{
    std::vector<std::string> names;
    if (capabilities) {
        for (const Capabilities::Command& command : capabilities->commands) {
            names.push_back(command.name);
        }
    }
    return names;
}

bool AgentCard::hasCapabilityDetail() const
{
    return capabilities && !capabilities->commands.empty();
}

AgentCard AgentCard::fromJson(const nlohmann::json& json)
{
    AgentCard card;
    card.specVersion = decodeMember<std::string>(json, "specVersion");
    const std::string source = decodeMember<std::string>(json, "source");
    const auto parsed = sourceFromString(source);
    if (!parsed) {
        throw PlatformKit::JsonDecodeError("key \"source\": unknown source \"" + source + "\"");
    }
    card.source = *parsed;
    card.provider = decodeMember<Provider>(json, "provider");
    card.capabilities = decodeOptionalMember<Capabilities>(json, "capabilities");
    card.skills = decodeOptionalMember<std::vector<Skill>>(json, "skills");
    card.interfaces = decodeOptionalMember<std::vector<Interface>>(json, "interfaces");
    card.extensions = decodeOptionalMember<std::vector<Extension>>(json, "extensions");
    return card;
}

PlatformKit::JsonValue AgentCard::toJson() const
{
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    object["specVersion"] = specVersion;
    object["source"] = std::string(toString(source));
    object["provider"] = provider.toJson();
    if (capabilities) {
        object["capabilities"] = capabilities->toJson();
    }
    putOptionalList(object, "skills", skills);
    putOptionalList(object, "interfaces", interfaces);
    putOptionalList(object, "extensions", extensions);
    return object;
}

AgentCard::Provider AgentCard::Provider::fromJson(const nlohmann::json& json)
{
    return {decodeMember<std::string>(json, "slug"), decodeMember<std::string>(json, "name"),
            decodeOptionalMember<std::string>(json, "version"), decodeOptionalMember<std::string>(json, "description")};
}

PlatformKit::JsonValue AgentCard::Provider::toJson() const
{
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    object["slug"] = slug;
    object["name"] = name;
    putOptional(object, "version", version);
    putOptional(object, "description", description);
    return object;
}

AgentCard::Skill AgentCard::Skill::fromJson(const nlohmann::json& json)
{
    return {decodeMember<std::string>(json, "id"), decodeMember<std::string>(json, "name"),
            decodeOptionalMember<std::string>(json, "description"), decodeOptionalMember<std::string>(json, "doc")};
}

PlatformKit::JsonValue AgentCard::Skill::toJson() const
{
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    object["id"] = id;
    object["name"] = name;
    putOptional(object, "description", description);
    putOptional(object, "doc", doc);
    return object;
}

AgentCard::Interface AgentCard::Interface::fromJson(const nlohmann::json& json)
{
    return {decodeMember<std::string>(json, "protocolBinding"), decodeMember<std::string>(json, "target"),
            decodeOptionalMember<std::string>(json, "description")};
}

PlatformKit::JsonValue AgentCard::Interface::toJson() const
{
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    object["protocolBinding"] = protocolBinding;
    object["target"] = target;
    putOptional(object, "description", description);
    return object;
}

AgentCard::Extension AgentCard::Extension::fromJson(const nlohmann::json& json)
{
    return {decodeMember<std::string>(json, "id"), decodeOptionalMember<std::string>(json, "uri"),
            decodeOptionalMember<std::string>(json, "description")};
}

PlatformKit::JsonValue AgentCard::Extension::toJson() const
{
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    object["id"] = id;
    putOptional(object, "uri", uri);
    putOptional(object, "description", description);
    return object;
}
