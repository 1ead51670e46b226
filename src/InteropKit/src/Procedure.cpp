/*
 * Converts a procedure and its ordered steps to and from JSON, and renders a step as one line of
 * text. The steps are nested in the procedure's own object, so both levels must agree on key names
 * in their fromJson and toJson.
 */
#include "InteropKit/Procedure.h"

#include "PlatformKit/JsonDecoder.h"

using namespace InteropKit;

// Arguments are joined with single spaces and no quoting: app "tool" with argv {"add", "a b"}
// gives "tool add a b". Argument boundaries survive only in argv.
std::string Procedure::Step::commandLine() const
{
    std::string line = app;
    for (const std::string& argument : argv) {
        line += ' ';
        line += argument;
    }
    return line;
}

Procedure::Step Procedure::Step::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    // The values fill the fields by position. Several neighbours are strings, so swapping two
    // lines would still compile and mix up the fields.
    return Step{
        decoder.requiredString("id"),
        decoder.requiredString("title"),
        decoder.requiredString("app"),
        decoder.requiredStringArray("argv"),
        decoder.requiredBool("mutation"),
        decoder.requiredBool("json"),
    };
}

PlatformKit::JsonValue Procedure::Step::toJson() const
{
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    object["id"] = id;
    object["title"] = title;
    object["app"] = app;
    object["argv"] = argv;
    object["mutation"] = mutation;
    object["json"] = json;
    return object;
}

Procedure Procedure::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    return Procedure{
        decoder.requiredString("id"),
        decoder.requiredString("title"),
        decoder.requiredString("summary"),
        decoder.requiredString("owner"),
        decoder.requiredValue<std::vector<Step>>("steps"),
    };
}

PlatformKit::JsonValue Procedure::toJson() const
{
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    object["id"] = id;
    object["title"] = title;
    object["summary"] = summary;
    object["owner"] = owner;
    object["steps"] = PlatformKit::encodeJsonArray(steps);
    return object;
}
