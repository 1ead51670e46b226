#include "InteropKit/OriginRef.h"

#include "InteropKit/JsonCoding.h"

using namespace InteropKit;
using JsonCoding::decodeMember;

OriginRef OriginRef::fromJson(const nlohmann::json& json)
{
    return OriginRef{
        decodeMember<std::string>(json, "app"),
        decodeMember<std::string>(json, "roomID"),
        decodeMember<std::string>(json, "messageID"),
        JsonCoding::decodeOptionalMember<std::string>(json, "replyTo"),
    };
}

PlatformKit::JsonValue OriginRef::toJson() const
{
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    object["app"] = app;
    object["roomID"] = roomID;
    object["messageID"] = messageID;
    if (replyTo) {
        object["replyTo"] = *replyTo;
    }
    return object;
}
