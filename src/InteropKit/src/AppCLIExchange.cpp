#include "InteropKit/AppCLIExchange.h"

#include "PlatformKit/JsonDecoder.h"

using namespace InteropKit;

AppCLIExchange::Advertised AppCLIExchange::Advertised::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    return Advertised{
        decoder.requiredString("id"),
        decoder.requiredString("command"),
        decoder.requiredString("result"),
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
