/*
 * Carries one dependency probe result from InteropKit's type into this module's own, and to and
 * from JSON. toJson and fromJson use the same seven keys, so a key changed in one must change in
 * the other.
 */
#include "DorvaleCore/PreShipDepFinding.h"

#include "PlatformKit/JsonDecoder.h"

using namespace DorvaleCore;

// The values go in by position and must follow the order of the field declarations; swapping two
// strings such as kind and ref would still compile.
PreShipDepFinding PreShipDepFinding::from(const InteropKit::DependencyProbe::Finding& finding)
{
    return PreShipDepFinding{finding.id,     finding.kind,   finding.ref,   finding.required,
                             finding.ok,     finding.status, finding.detail};
}

PlatformKit::JsonValue PreShipDepFinding::toJson() const
{
    PlatformKit::JsonValue json = PlatformKit::JsonValue::object();
    json["id"] = id;
    json["kind"] = kind;
    json["ref"] = ref;
    json["required"] = required;
    json["ok"] = ok;
    json["status"] = status;
    json["detail"] = detail;
    return json;
}

PreShipDepFinding PreShipDepFinding::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    decoder.requireObject();
    return PreShipDepFinding{
        .id = decoder.requiredString("id"),
        .kind = decoder.requiredString("kind"),
        .ref = decoder.requiredString("ref"),
        .required = decoder.requiredBool("required"),
        .ok = decoder.requiredBool("ok"),
        .status = decoder.requiredString("status"),
        .detail = decoder.requiredString("detail"),
    };
}
