#include "InteropKit/Procedure.h"

#include "InteropKit/JsonCoding.h"

using namespace InteropKit;
using JsonCoding::decodeMember;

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
    return Step{
        decodeMember<std::string>(json, "id"),
        decodeMember<std::string>(json, "title"),
        decodeMember<std::string>(json, "app"),
        decodeMember<std::vector<std::string>>(json, "argv"),
        decodeMember<bool>(json, "mutation"),
        decodeMember<bool>(json, "json"),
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
    return Procedure{
        decodeMember<std::string>(json, "id"),
        decodeMember<std::string>(json, "title"),
        decodeMember<std::string>(json, "summary"),
        decodeMember<std::string>(json, "owner"),
        decodeMember<std::vector<Step>>(json, "steps"),
    };
}

PlatformKit::JsonValue Procedure::toJson() const
{
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    object["id"] = id;
    object["title"] = title;
    object["summary"] = summary;
    object["owner"] = owner;
    object["steps"] = JsonCoding::encodeList(steps);
    return object;
}
