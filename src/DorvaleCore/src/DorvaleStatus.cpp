#include "DorvaleCore/DorvaleStatus.h"

#include "RecordJson.h"

using namespace DorvaleCore;

std::string DorvaleStatus::summaryLine() const
{
    return product + " phase=" + phase + " " + account.summaryLine() + " " + library.summaryLine();
}

PlatformKit::JsonValue DorvaleStatus::toJson() const
{
    PlatformKit::JsonValue json = PlatformKit::JsonValue::object();
    json["phase"] = phase;
    json["product"] = product;
    json["account"] = account.toJson();
    json["library"] = library.toJson();
    json["sections"] = sections;
    return json;
}

DorvaleStatus DorvaleStatus::fromJson(const nlohmann::json& json)
{
    using namespace RecordJson;
    requireObject(json, "a status");
    return DorvaleStatus{
        .phase = requiredString(json, "phase"),
        .product = requiredString(json, "product"),
        .account = VarnAccountStatus::fromJson(required(json, "account")),
        .library = VarnLibraryStatus::fromJson(required(json, "library")),
        .sections = requiredStrings(json, "sections"),
    };
}
