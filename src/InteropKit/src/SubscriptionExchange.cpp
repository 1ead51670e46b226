#include "InteropKit/SubscriptionExchange.h"

#include "InteropKit/JsonCoding.h"

using namespace InteropKit;
using JsonCoding::decodeMember;
using JsonCoding::decodeOptionalMember;

namespace {

void putOptional(PlatformKit::JsonValue& object, const char* key, const std::optional<std::string>& value)
{
    if (value) {
        object[key] = *value;
    }
}

CLIExchangePeriod decodePeriod(const nlohmann::json& json)
{
    const std::string text = decodeMember<std::string>(json, "period");
    const auto period = cliExchangePeriodFromString(text);
    if (!period) {
        throw PlatformKit::JsonDecodeError("key \"period\": unknown period \"" + text + "\"");
    }
    return *period;
}

}  // namespace

CLIExchangeSource CLIExchangeSource::fromJson(const nlohmann::json& json)
{
    return {decodeMember<std::string>(json, "app"), decodeMember<std::string>(json, "externalId")};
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
    return {decodeOptionalMember<std::string>(json, "signedInAs"), decodeOptionalMember<std::string>(json, "pays"),
            decodeOptionalMember<std::string>(json, "entitles")};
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
    SubscriptionExchange subscription;
    subscription.name = decodeMember<std::string>(json, "name");
    subscription.plan = decodeOptionalMember<std::string>(json, "plan");
    subscription.amount = decodeMember<CLIExchangeMoney>(json, "amount");
    subscription.period = decodePeriod(json);
    subscription.status = decodeOptionalMember<std::string>(json, "status");
    subscription.nextBillingDate = decodeOptionalMember<std::string>(json, "nextBillingDate");
    subscription.promoEndsOn = decodeOptionalMember<std::string>(json, "promoEndsOn");
    subscription.regularAmount = decodeOptionalMember<CLIExchangeMoney>(json, "regularAmount");
    subscription.tenantId = decodeOptionalMember<std::string>(json, "tenantId");
    subscription.viewpoint = decodeOptionalMember<std::string>(json, "viewpoint");
    subscription.source = decodeOptionalMember<CLIExchangeSource>(json, "source");
    subscription.identity = decodeOptionalMember<CLIExchangeIdentity>(json, "identity");
    subscription.note = decodeOptionalMember<std::string>(json, "note");
    return subscription;
}

PlatformKit::JsonValue SubscriptionExchange::toJson() const
{
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    object["name"] = name;
    putOptional(object, "plan", plan);
    object["amount"] = amount.toJson();
    object["period"] = std::string(toString(period));
    putOptional(object, "status", status);
    putOptional(object, "nextBillingDate", nextBillingDate);
    putOptional(object, "promoEndsOn", promoEndsOn);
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
    return {decodeMember<std::string>(json, "id"), decodeMember<std::string>(json, "displayName"),
            decodeMember<std::string>(json, "owner"), decodeMember<std::string>(json, "slug")};
}

PlatformKit::JsonValue TenantExchange::toJson() const
{
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    object["id"] = id;
    object["displayName"] = displayName;
    object["owner"] = owner;
    object["slug"] = slug;
    return object;
}
