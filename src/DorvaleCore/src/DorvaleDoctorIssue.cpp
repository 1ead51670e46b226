/*
 * Turns one doctor finding into a JSON object of three members and back; the severity is plain
 * text and is not checked against a list of known values here.
 */
#include "DorvaleCore/DorvaleDoctorIssue.h"

#include "PlatformKit/JsonDecoder.h"

using namespace DorvaleCore;

PlatformKit::JsonValue DorvaleDoctorIssue::toJson() const
{
    PlatformKit::JsonValue json = PlatformKit::JsonValue::object();
    json["id"] = id;
    json["severity"] = severity;
    json["message"] = message;
    return json;
}

DorvaleDoctorIssue DorvaleDoctorIssue::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    decoder.requireObject();
    return DorvaleDoctorIssue{.id = decoder.requiredString("id"),
                              .severity = decoder.requiredString("severity"),
                              .message = decoder.requiredString("message")};
}
