#include "DorvaleCore/VarnLifecycleResult.h"

#include "RecordJson.h"

using namespace DorvaleCore;

PlatformKit::JsonValue VarnLifecycleResult::toJson() const
{
    PlatformKit::JsonValue json = PlatformKit::JsonValue::object();
    json["ok"] = ok;
    json["action"] = action;
    json["appID"] = appID;
    json["message"] = message;
    json["log"] = log;
    return json;
}

VarnLifecycleResult VarnLifecycleResult::fromJson(const nlohmann::json& json)
{
    using namespace RecordJson;
    requireObject(json, "a lifecycle result");
    return VarnLifecycleResult{
        .ok = requiredBool(json, "ok"),
        .action = requiredString(json, "action"),
        .appID = requiredString(json, "appID"),
        .message = requiredString(json, "message"),
        .log = requiredString(json, "log"),
    };
}
