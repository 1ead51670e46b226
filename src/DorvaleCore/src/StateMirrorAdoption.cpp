/*
 * Publishes a small status record to the state mirror under the application's name, and converts
 * it to and from JSON. publish stamps the current time, and toJson and fromJson use the same four
 * keys.
 */
#include "DorvaleCore/StateMirrorAdoption.h"

#include "StateMirrorKit/StateMirror.h"

#include "PlatformKit/JsonDecoder.h"

using namespace DorvaleCore;
using StateMirrorKit::StateMirror::encodeDate;

PlatformKit::JsonValue StateMirrorAdoption::State::toJson() const
{
    PlatformKit::JsonValue json = PlatformKit::JsonValue::object();
    json["status"] = status;
    json["generatedAt"] = encodeDate(generatedAt);
    json["cli"] = cli;
    json["cliReady"] = cliReady;
    return json;
}

StateMirrorAdoption::State StateMirrorAdoption::State::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    State state;
    state.status = decoder.requiredString("status");
    // The date is read as a number of seconds from the reference date, so encodeDate in toJson
    // must write that form.
    state.generatedAt = PlatformKit::fromReferenceDateSeconds(decoder.requiredDouble("generatedAt"));
    state.cli = decoder.requiredString("cli");
    state.cliReady = decoder.requiredBool("cliReady");
    return state;
}

void StateMirrorAdoption::publish(std::string_view status)
{
    const State state{std::string(status), PlatformKit::now()};
    StateMirrorKit::StateMirror::publish(appName, state.toJson());
}
