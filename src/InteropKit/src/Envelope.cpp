/*
 * Writes and reads the JSON envelope that carries a call's outcome: {"ok":true,"result":...} on
 * success, {"error":{"message":...},"ok":false} on failure. The two writers share one set of write
 * options, so their output has the same style. parseObject is the reverse path: it returns the
 * bare result or throws, with an EnvelopeError separating a reported failure from a broken
 * envelope.
 */
#include "InteropKit/Envelope.h"

#include "PlatformKit/JsonDecoder.h"

using namespace InteropKit;

namespace {

// The encoder's settings: compact, sorted keys, "/" escaped.
constexpr PlatformKit::JsonWriteOptions envelopeWriteOptions{false, true, true};

}  // namespace

Envelope::Failure::ErrorBody Envelope::Failure::ErrorBody::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    return ErrorBody{decoder.requiredString("message")};
}

// Stricter than parseObject: the error object and its message must be there, with no fallback
// text. The value of ok is decoded but not checked to be false.
Envelope::Failure Envelope::Failure::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    return Failure{decoder.requiredBool("ok"), decoder.requiredValue<ErrorBody>("error")};
}

std::string Envelope::ok(const PlatformKit::JsonValue& result)
{
    PlatformKit::JsonValue envelope = PlatformKit::JsonValue::object();
    envelope["ok"] = true;
    envelope["result"] = result;
    return PlatformKit::writeJson(envelope, envelopeWriteOptions);
}

std::string Envelope::fail(std::string_view message)
{
    PlatformKit::JsonValue envelope = PlatformKit::JsonValue::object();
    envelope["error"] = PlatformKit::JsonValue{{"message", std::string(message)}};
    envelope["ok"] = false;
    return PlatformKit::writeJson(envelope, envelopeWriteOptions);
}

std::string Envelope::okObject(const nlohmann::json& result)
{
    return ok(PlatformKit::JsonValue(result));
}

std::string Envelope::failObject(std::string_view message)
{
    return fail(message);
}

nlohmann::json Envelope::parseObject(std::string_view bytes)
{
    nlohmann::json json = PlatformKit::parseJson(bytes);
    if (!json.is_object() && !json.is_array()) {
        // The platform reader refuses top-level fragments outright.
        throw PlatformKit::JsonDecodeError("JSON text did not start with array or object");
    }
    if (!json.is_object()) {
        throw EnvelopeError::malformed();
    }
    const auto ok = json.find("ok");
    // ok must be a real JSON boolean; 1 or "true" counts as malformed.
    if (ok == json.end() || !ok->is_boolean()) {
        throw EnvelopeError::malformed();
    }
    if (!ok->get<bool>()) {
        // A failure without a usable message is still a remote failure, so {"ok":false} throws
        // remote with this text, not malformed.
        std::string message = "unknown error";
        const auto error = json.find("error");
        if (error != json.end() && error->is_object()) {
            const auto text = error->find("message");
            if (text != error->end() && text->is_string()) {
                message = text->get<std::string>();
            }
        }
        throw EnvelopeError::remote(std::move(message));
    }
    const auto result = json.find("result");
    // Only an absent key is malformed; "result":null is a valid success and comes back as null.
    if (result == json.end()) {
        throw EnvelopeError::malformed();
    }
    return std::move(*result);
}
