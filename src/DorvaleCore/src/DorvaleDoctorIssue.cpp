#include "DorvaleCore/DorvaleDoctorIssue.h"

#include "RecordJson.h"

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
    using namespace RecordJson;
    requireObject(json, "a doctor issue");
    return DorvaleDoctorIssue{.id = requiredString(json, "id"),
                              .severity = requiredString(json, "severity"),
                              .message = requiredString(json, "message")};
}
