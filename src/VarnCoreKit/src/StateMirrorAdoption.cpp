/*
 * Publishes a small status record of this program through StateMirror under appName. publish()
 * stamps the record with the current time and serializes it with toJson(), while fromJson() reads
 * the same five keys back. A key renamed or added on one side has to change on the other as well.
 */
#include "VarnCoreKit/StateMirrorAdoption.h"

#include "StateMirrorKit/StateMirror.h"

#include "PlatformKit/JsonDecoder.h"

using namespace VarnCoreKit;

PlatformKit::JsonValue StateMirrorAdoption::State::toJson() const
{
    PlatformKit::JsonValue json = PlatformKit::JsonValue::object();
    json["status"] = status;
    json["generatedAt"] = StateMirrorKit::StateMirror::encodeDate(generatedAt);
    json["installedProductCount"] = installedProductCount;
    json["cachedProductCount"] = cachedProductCount;
    json["lastPrunedProductCount"] = lastPrunedProductCount;
    return json;
}

// Reads generatedAt as a number of seconds from the reference date, so the form that toJson() gets
// from encodeDate has to stay one this can read.
StateMirrorAdoption::State StateMirrorAdoption::State::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    State state;
    state.status = decoder.requiredString("status");
    state.generatedAt = PlatformKit::fromReferenceDateSeconds(decoder.requiredDouble("generatedAt"));
    state.installedProductCount = decoder.requiredInt("installedProductCount");
    state.cachedProductCount = decoder.requiredInt("cachedProductCount");
    state.lastPrunedProductCount = decoder.requiredInt("lastPrunedProductCount");
    return state;
}

void StateMirrorAdoption::publish(std::string_view status, std::int64_t installedProductCount,
                                  std::int64_t cachedProductCount, std::int64_t lastPrunedProductCount)
{
    // Filled by position: the three counts share a type, so swapping two of them would still
    // compile and publish wrong figures.
    const State state{std::string(status), installedProductCount, cachedProductCount, lastPrunedProductCount,
                      PlatformKit::now()};
    StateMirrorKit::StateMirror::publish(appName, state.toJson());
}
