/*
 * Converts the outcome of a lifecycle action to JSON and back under the same five keys. All five
 * are written whatever their values and all are required on reading, so an object that lacks one
 * is refused.
 */
#include "DorvaleCore/VarnLifecycleResult.h"

#include "PlatformKit/JsonDecoder.h"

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
    const PlatformKit::JsonDecoder decoder(json);
    decoder.requireObject();
    return VarnLifecycleResult{
        .ok = decoder.requiredBool("ok"),
        .action = decoder.requiredString("action"),
        .appID = decoder.requiredString("appID"),
        .message = decoder.requiredString("message"),
        .log = decoder.requiredString("log"),
    };
}
