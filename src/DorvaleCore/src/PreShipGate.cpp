/*
 * Writes one gate of the pre-ship check to JSON and reads it back. Both directions share the same
 * seven keys, none of them optional, so a new field has to be added to both.
 */
#include "DorvaleCore/PreShipGate.h"

#include "PlatformKit/JsonDecoder.h"

using namespace DorvaleCore;

PlatformKit::JsonValue PreShipGate::toJson() const
{
    PlatformKit::JsonValue json = PlatformKit::JsonValue::object();
    json["key"] = key;
    json["title"] = title;
    json["tool"] = tool;
    json["status"] = status;
    json["summary"] = summary;
    json["detail"] = detail;
    json["blocking"] = blocking;
    return json;
}

// The object check comes first, before any key is looked up. status is taken as whatever text is
// there, not matched against known values.
PreShipGate PreShipGate::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    decoder.requireObject();
    return PreShipGate{
        .key = decoder.requiredString("key"),
        .title = decoder.requiredString("title"),
        .tool = decoder.requiredString("tool"),
        .status = decoder.requiredString("status"),
        .summary = decoder.requiredString("summary"),
        .detail = decoder.requiredString("detail"),
        .blocking = decoder.requiredBool("blocking"),
    };
}
