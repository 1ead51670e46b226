/*
 * Converts subscription, source, identity and tenant records to and from JSON. Each fromJson reads
 * through a JsonDecoder, and nested records are handed to the fromJson of their own type; toJson
 * mirrors this under the same keys. Optional members that are unset are left out of the output
 * rather than written as null, so a key added on one side must be added on the other too.
 */
#include "InteropKit/SubscriptionExchange.h"

#include "PlatformKit/JsonDecoder.h"

using namespace InteropKit;
using PlatformKit::JsonDecoder;

namespace {

void putOptional(PlatformKit::JsonValue& object, const char* key, const std::optional<std::string>& value)
{
    // Only an unset value drops the key; an empty string is set and is written as "".
    if (value) {
        object[key] = *value;
    }
}

CLIExchangePeriod decodePeriod(const JsonDecoder& decoder)
{
    const std::string text = decoder.requiredString("period");
    const auto period = cliExchangePeriodFromString(text);
    if (!period) {
        // Text that names no known period is an error carrying the key and the rejected text, so
        // it is not replaced by a default.
        throw PlatformKit::JsonDecodeError(PlatformKit::JsonDecodeError::Kind::invalid, {std::string("period")},
                                           PlatformKit::JsonDecodeError::Expected::string, text);
    }
    return *period;
}

}  // namespace

CLIExchangeSource CLIExchangeSource::fromJson(const nlohmann::json& json)
{
    const JsonDecoder decoder(json);
    // Values fill the members by position and are read left to right, so app is checked before
    // externalId.
    return {decoder.requiredString("app"), decoder.requiredString("externalId")};
}

PlatformKit::JsonValue CLIExchangeSource::toJson() const
{
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    object["app"] = app;
    object["externalId"] = externalId;
    return object;
}

CLIExchangeIdentity CLIExchangeIdentity::fromJson(const nlohmann::json& json)
{
    const JsonDecoder decoder(json);
    // All three members are optional, so {} gives an identity with nothing set; no required read
    // stands in for this check.
    decoder.requireObject();
    return {decoder.optionalString("signedInAs"), decoder.optionalString("pays"), decoder.optionalString("entitles")};
}

PlatformKit::JsonValue CLIExchangeIdentity::toJson() const
{
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    putOptional(object, "signedInAs", signedInAs);
    putOptional(object, "pays", pays);
    putOptional(object, "entitles", entitles);
    return object;
}

SubscriptionExchange SubscriptionExchange::fromJson(const nlohmann::json& json)
{
    const JsonDecoder decoder(json);
    SubscriptionExchange subscription;
    // The order of the reads decides which problem is reported: input lacking both name and amount
    // fails on name.
    subscription.name = decoder.requiredString("name");
    subscription.plan = decoder.optionalString("plan");
    subscription.amount = decoder.required("amount", &CLIExchangeMoney::fromJson);
    subscription.period = decodePeriod(decoder);
    subscription.status = decoder.optionalString("status");
    subscription.nextBillingDate = decoder.optionalString("nextBillingDate");
    subscription.promoEndsOn = decoder.optionalString("promoEndsOn");
    subscription.regularAmount = decoder.optional("regularAmount", &CLIExchangeMoney::fromJson);
    subscription.tenantId = decoder.optionalString("tenantId");
    subscription.viewpoint = decoder.optionalString("viewpoint");
    subscription.source = decoder.optional("source", &CLIExchangeSource::fromJson);
    subscription.identity = decoder.optional("identity", &CLIExchangeIdentity::fromJson);
    subscription.note = decoder.optionalString("note");
    return subscription;
}

PlatformKit::JsonValue SubscriptionExchange::toJson() const
{
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    object["name"] = name;
    putOptional(object, "plan", plan);
    object["amount"] = amount.toJson();
    // The text has to be one that cliExchangePeriodFromString accepts, or decodePeriod refuses
    // what was written here.
    object["period"] = std::string(toString(period));
    putOptional(object, "status", status);
    putOptional(object, "nextBillingDate", nextBillingDate);
    putOptional(object, "promoEndsOn", promoEndsOn);
    // putOptional takes strings only, so optional records need their own test before toJson is
    // called on them.
    if (regularAmount) {
        object["regularAmount"] = regularAmount->toJson();
    }
    putOptional(object, "tenantId", tenantId);
    putOptional(object, "viewpoint", viewpoint);
    if (source) {
        object["source"] = source->toJson();
    }
    if (identity) {
        object["identity"] = identity->toJson();
    }
    putOptional(object, "note", note);
    return object;
}

TenantExchange TenantExchange::fromJson(const nlohmann::json& json)
{
    const JsonDecoder decoder(json);
    // Four strings in a row are matched by position alone: swapping two of them, or reordering the
    // members, still compiles but puts values in the wrong place.
    return {decoder.requiredString("id"), decoder.requiredString("displayName"), decoder.requiredString("owner"),
            decoder.requiredString("slug")};
}

PlatformKit::JsonValue TenantExchange::toJson() const
{
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    // All four keys are written even when a value is empty, since fromJson requires each of them.
    object["id"] = id;
    object["displayName"] = displayName;
    object["owner"] = owner;
    object["slug"] = slug;
    return object;
}
