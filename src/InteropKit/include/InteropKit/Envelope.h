#pragma once

#include "InteropKit/EnvelopeError.h"

#include "PlatformKit/Json.h"
#include "PlatformKit/JsonDecoder.h"

#include <nlohmann/json.hpp>

#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

/// The result envelope that tools of this family print: {"ok":true,"result":…} or
/// {"error":{"message":…},"ok":false}. Written compact, keys sorted (the result's own
/// objects included), "/" as "\/". The writers throw PlatformKit::JsonEncodeError for a
/// value JSON cannot hold (a non-finite number).
namespace InteropKit::Envelope {

/// A record that writes itself as JSON (`toJson()`).
template <class T>
concept JsonEncodable = requires(const T& value) {
    { value.toJson() } -> std::convertible_to<PlatformKit::JsonValue>;
};

/// The success form as a record.
template <class T>
struct Success {
    bool ok = true;
    T result{};

    [[nodiscard]] static Success fromJson(const nlohmann::json& json)
    {
        const PlatformKit::JsonDecoder decoder(json);
        return Success{decoder.requiredBool("ok"), decoder.requiredValue<T>("result")};
    }
    bool operator==(const Success&) const = default;
};

/// The failure form as a record.
struct Failure {
    struct ErrorBody {
        std::string message;

        [[nodiscard]] static ErrorBody fromJson(const nlohmann::json& json);
        bool operator==(const ErrorBody&) const = default;
    };

    bool ok = false;
    ErrorBody error;

    [[nodiscard]] static Failure fromJson(const nlohmann::json& json);
    bool operator==(const Failure&) const = default;
};

/// The success form around an already built JSON value.
[[nodiscard]] std::string ok(const PlatformKit::JsonValue& result);

/// The success form around a record; the record's own key order does not survive.
template <JsonEncodable T>
[[nodiscard]] std::string ok(const T& value)
{
    return ok(PlatformKit::JsonValue(value.toJson()));
}

/// The failure form with the message.
[[nodiscard]] std::string fail(std::string_view message);

/// The success form around an untyped value.
[[nodiscard]] std::string okObject(const nlohmann::json& result);

/// The failure form, built as an untyped object.
[[nodiscard]] std::string failObject(std::string_view message);

/// Typed reading. Throws EnvelopeError: `remote` with the tool's message for a failure
/// form, `malformed` for anything else that is not a success holding a T.
template <class T>
[[nodiscard]] T decodeResult(std::string_view bytes)
{
    const std::optional<nlohmann::json> json = PlatformKit::parseJsonIfValid(bytes);
    if (json) {
        try {
            Success<T> success = Success<T>::fromJson(*json);
            if (success.ok) {
                return std::move(success.result);
            }
        } catch (const std::exception&) {
            // Not a success of this type; the failure form is tried next.
        }
        try {
            const Failure failure = Failure::fromJson(*json);
            if (!failure.ok) {
                throw EnvelopeError::remote(failure.error.message);
            }
        } catch (const PlatformKit::JsonDecodeError&) {
            // Neither form.
        } catch (const nlohmann::json::exception&) {
            // Neither form.
        }
    }
    throw EnvelopeError::malformed();
}

/// Untyped reading: the `result` value (a JSON null included). Text that is not JSON,
/// or whose top level is neither an object nor an array, throws the reader's
/// PlatformKit::JsonDecodeError; a failure form throws EnvelopeError::remote with
/// `error.message` or "unknown error"; any other shape throws EnvelopeError::malformed.
[[nodiscard]] nlohmann::json parseObject(std::string_view bytes);

}  // namespace InteropKit::Envelope
