/*
 * Writes a doctor report as one JSON object and reads it back, leaving each issue and the status
 * to the conversions of their own types. The ok flag is stored and read as it stands; it is not
 * worked out again from the issues.
 */
#include "DorvaleCore/DorvaleDoctorReport.h"

#include "PlatformKit/JsonDecoder.h"

using namespace DorvaleCore;

PlatformKit::JsonValue DorvaleDoctorReport::toJson() const
{
    PlatformKit::JsonValue json = PlatformKit::JsonValue::object();
    json["ok"] = ok;
    json["phase"] = phase;
    PlatformKit::JsonValue list = PlatformKit::JsonValue::array();
    for (const DorvaleDoctorIssue& issue : issues) {
        list.push_back(issue.toJson());
    }
    json["issues"] = std::move(list);
    json["status"] = status.toJson();
    return json;
}

DorvaleDoctorReport DorvaleDoctorReport::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    decoder.requireObject();
    return DorvaleDoctorReport{
        .ok = decoder.requiredBool("ok"),
        .phase = decoder.requiredString("phase"),
        .issues = decoder.requiredArray("issues", DorvaleDoctorIssue::fromJson),
        .status = decoder.required("status", DorvaleStatus::fromJson),
    };
}
