#include "DorvaleCore/DorvaleDoctorReport.h"

#include "RecordJson.h"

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
    using namespace RecordJson;
    requireObject(json, "a doctor report");
    const nlohmann::json& list = required(json, "issues");
    if (!list.is_array()) {
        fail("issues", "expected an array");
    }
    DorvaleDoctorReport report{.ok = requiredBool(json, "ok"), .phase = requiredString(json, "phase")};
    for (const nlohmann::json& issue : list) {
        report.issues.push_back(DorvaleDoctorIssue::fromJson(issue));
    }
    report.status = DorvaleStatus::fromJson(required(json, "status"));
    return report;
}
