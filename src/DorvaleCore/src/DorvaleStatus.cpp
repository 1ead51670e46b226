/*
 * Turns a status snapshot into one line of text or into JSON and reads the JSON back, leaving the
 * account and library parts to their own summaryLine, toJson and fromJson.
 */
#include "DorvaleCore/DorvaleStatus.h"

#include "PlatformKit/JsonDecoder.h"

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

// Needs all five members that toJson writes, under the same keys, so a key renamed in one of the
// two must be renamed in the other.
DorvaleStatus DorvaleStatus::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    decoder.requireObject();
    return DorvaleStatus{
        .phase = decoder.requiredString("phase"),
        .product = decoder.requiredString("product"),
        .account = decoder.required("account", VarnAccountStatus::fromJson),
        .library = decoder.required("library", VarnLibraryStatus::fromJson),
        .sections = decoder.requiredStringArray("sections"),
    };
}
