#include "InteropKit/AppCLIExchange.h"

#include "InteropKit/JsonCoding.h"

using namespace InteropKit;
using JsonCoding::decodeMember;

AppCLIExchange::Advertised AppCLIExchange::Advertised::fromJson(const nlohmann::json& json)
{
    return Advertised{
        decodeMember<std::string>(json, "id"),
        decodeMember<std::string>(json, "command"),
        decodeMember<std::string>(json, "result"),
    };
}

PlatformKit::JsonValue AppCLIExchange::Advertised::toJson() const
{
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    object["id"] = id;
    object["command"] = command;
    object["result"] = result;
    return object;
}
