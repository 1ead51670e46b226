/*
 * Converts a reference to an originating message to and from JSON, requiring the app, room and
 * message and leaving the reply target optional.
 */
#include "InteropKit/OriginRef.h"

#include "PlatformKit/JsonDecoder.h"

using namespace InteropKit;

OriginRef OriginRef::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    return OriginRef{
        decoder.requiredString("app"),
        decoder.requiredString("roomID"),
        decoder.requiredString("messageID"),
        decoder.optionalString("replyTo"),
    };
}

PlatformKit::JsonValue OriginRef::toJson() const
{
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    object["app"] = app;
    object["roomID"] = roomID;
    object["messageID"] = messageID;
    // The key is left out when there is no reply target, so no null is written.
    if (replyTo) {
        object["replyTo"] = *replyTo;
    }
    return object;
}
