/*
 * Turns an account's session state into text and JSON, and reads it back. rawValue holds the one
 * spelling of each state for both writing and reading, so a new state must be added there, to the
 * list in sessionStateFromRawValue and to summaryLine.
 */
#include "DorvaleCore/VarnAccountStatus.h"

#include "DorvaleCore/VarnEndpoint.h"

#include "PlatformKit/JsonDecoder.h"

using namespace DorvaleCore;

std::string_view DorvaleCore::rawValue(VarnAccountSessionState state)
{
    switch (state) {
    case VarnAccountSessionState::signedOut:
        return "signedOut";
    case VarnAccountSessionState::signedIn:
        return "signedIn";
    case VarnAccountSessionState::unknown:
        return "unknown";
    }
    // Reached only when state holds a number outside the enumerators, which a cast can produce.
    return "unknown";
}

std::optional<VarnAccountSessionState> DorvaleCore::sessionStateFromRawValue(std::string_view raw)
{
    for (const VarnAccountSessionState state :
         {VarnAccountSessionState::signedOut, VarnAccountSessionState::signedIn, VarnAccountSessionState::unknown}) {
        // The match is exact: "signedIn" is found, "signedin" is not.
        if (rawValue(state) == raw) {
            return state;
        }
    }
    return std::nullopt;
}

std::string VarnAccountStatus::summaryLine() const
{
    switch (session) {
    case VarnAccountSessionState::signedOut:
        return "account:signed-out";
    case VarnAccountSessionState::unknown:
        return "account:unknown";
    case VarnAccountSessionState::signedIn:
        // accountLabel is printed as the host. The production host takes its place when the label
        // is absent, but not when it is an empty string.
        return "account:signed-in host=" + accountLabel.value_or(std::string(VarnEndpoint::productionHost()));
    }
    return "account:unknown";
}

PlatformKit::JsonValue VarnAccountStatus::toJson() const
{
    PlatformKit::JsonValue json = PlatformKit::JsonValue::object();
    json["session"] = std::string(rawValue(session));
    if (accountLabel) {
        json["accountLabel"] = *accountLabel;
    }
    if (planLabel) {
        json["planLabel"] = *planLabel;
    }
    json["signInURL"] = signInURL;
    return json;
}

VarnAccountStatus VarnAccountStatus::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    decoder.requireObject();
    // The field's own decoder is kept so that the error below can give the path to the session
    // value along with the refused text.
    const PlatformKit::JsonDecoder sessionValue = decoder.required("session");
    const std::string session = sessionValue.string();
    const std::optional<VarnAccountSessionState> state = sessionStateFromRawValue(session);
    if (!state) {
        throw PlatformKit::JsonDecodeError(PlatformKit::JsonDecodeError::Kind::invalid, sessionValue.path(),
                                           PlatformKit::JsonDecodeError::Expected::string, "\"" + session + "\"");
    }
    return VarnAccountStatus{
        .session = *state,
        .accountLabel = decoder.optionalString("accountLabel"),
        .planLabel = decoder.optionalString("planLabel"),
        .signInURL = decoder.requiredString("signInURL"),
    };
}
