/*
 * Converts an agent card and its nested parts between JSON and typed values. Reading runs top
 * down: the card's fromJson passes the provider, the capabilities and each list element to the
 * fromJson of the nested type, and toJson follows the same path back. Optional members without a
 * value are left out of the written object instead of appearing as null. The source word is the
 * one field checked against a fixed set of spellings.
 */
#include "InteropKit/AgentCard.h"


#include "PlatformKit/Json.h"
#include "PlatformKit/JsonDecoder.h"

using namespace InteropKit;
using PlatformKit::JsonDecoder;

namespace {

// Only a missing value drops the key. An empty string is still written, so absent and empty stay
// different in the output.
void putOptional(PlatformKit::JsonValue& object, const char* key, const std::optional<std::string>& value)
{
    if (value) {
        object[key] = *value;
    }
}

// Tests whether the list is present, not whether it has elements, so a present but empty list
// still gets its key.
template <class T>
void putOptionalList(PlatformKit::JsonValue& object, const char* key, const std::optional<std::vector<T>>& list)
{
    if (list) {
        object[key] = PlatformKit::encodeJsonArray(*list);
    }
}

}  // namespace

// Compares with the output of toString, so both directions share one set of spellings. The match
// is exact: "app" is found, "App" is not. A new Source must join this list too, or its own text
// reads back as unknown.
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
    // Reached only by a value that none of the cases above names.
    return "app";
}

// Keeps the order of the command list and any repeated names; a card without capabilities gives an
// empty list.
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

// Capabilities that are present but list no commands count as no detail, which matches an empty
// result from cliCommandNames.
bool AgentCard::hasCapabilityDetail() const
{
    return capabilities && !capabilities->commands.empty();
}

AgentCard AgentCard::fromJson(const nlohmann::json& json)
{
    const JsonDecoder decoder(json);
    AgentCard card;
    card.specVersion = decoder.requiredString("specVersion");
    const std::string source = decoder.requiredString("source");
    const auto parsed = sourceFromString(source);
    // An unknown word is refused instead of being mapped to a default. The error carries the
    // field's path and the text that was found.
    if (!parsed) {
        throw PlatformKit::JsonDecodeError(PlatformKit::JsonDecodeError::Kind::invalid, {std::string("source")},
                                           PlatformKit::JsonDecodeError::Expected::string, source);
    }
    card.source = *parsed;
    card.provider = decoder.required("provider", &Provider::fromJson);
    card.capabilities = decoder.optional("capabilities", &Capabilities::fromJson);
    // Turns a reader for one element into a reader for a whole array: list(&Skill::fromJson)
    // yields a function that maps Skill::fromJson over the elements.
    const auto list = [](auto read) { return [read](const JsonDecoder& value) { return value.map(read); }; };
    card.skills = decoder.optional("skills", list(&Skill::fromJson));
    card.interfaces = decoder.optional("interfaces", list(&Interface::fromJson));
    card.extensions = decoder.optional("extensions", list(&Extension::fromJson));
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
    const JsonDecoder decoder(json);
    // The values are matched by position, so their order must follow slug, name, version,
    // description. Swapping two strings would still compile and would silently exchange the
    // fields.
    return {decoder.requiredString("slug"), decoder.requiredString("name"), decoder.optionalString("version"),
            decoder.optionalString("description")};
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
    const JsonDecoder decoder(json);
    // Positional as in Provider; description and doc are both optional strings, so the compiler
    // cannot notice if they trade places.
    return {decoder.requiredString("id"), decoder.requiredString("name"), decoder.optionalString("description"),
            decoder.optionalString("doc")};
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
    const JsonDecoder decoder(json);
    return {decoder.requiredString("protocolBinding"), decoder.requiredString("target"),
            decoder.optionalString("description")};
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
    const JsonDecoder decoder(json);
    // Only the id is required here; an extension may come without a uri or a description.
    return {decoder.requiredString("id"), decoder.optionalString("uri"), decoder.optionalString("description")};
}

PlatformKit::JsonValue AgentCard::Extension::toJson() const
{
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    object["id"] = id;
    putOptional(object, "uri", uri);
    putOptional(object, "description", description);
    return object;
}
