/*
 * Converts search results to JSON and back, from the whole result down to its hits, reasons and
 * matched commands. One table of status names serves both directions, so the written and the
 * accepted spellings cannot drift apart. Decoding a result checks the status first, then reads the
 * rest and passes it to the constructor; encoding uses the same keys. registryMTime is the one key
 * left out when it has no value.
 */
#include "InteropKit/CapabilitySearchResult.h"


#include "PlatformKit/Json.h"
#include "PlatformKit/JsonDecoder.h"

#include <array>
#include <utility>

using namespace InteropKit;
using PlatformKit::JsonDecoder;

namespace {

// A new status needs a row here and a larger array size. Without the row toString would report it
// as "ok", and a size raised without a row leaves an entry with an empty name.
constexpr std::array<std::pair<CapabilitySearchStatus, std::string_view>, 6> statusNames{{
    {CapabilitySearchStatus::ok, "ok"},
    {CapabilitySearchStatus::emptyQuery, "emptyQuery"},
    {CapabilitySearchStatus::registryMissing, "registryMissing"},
    {CapabilitySearchStatus::registryEmpty, "registryEmpty"},
    {CapabilitySearchStatus::noMatches, "noMatches"},
    {CapabilitySearchStatus::partialMatches, "partialMatches"},
}};

}  // namespace

// The returned view points at a string literal, so it stays valid after the call.
std::string_view InteropKit::toString(CapabilitySearchStatus status)
{
    for (const auto& [value, name] : statusNames) {
        if (value == status) {
            return name;
        }
    }
    return "ok";  // unreachable: every case is in the table
}

// The comparison is exact and case-sensitive: "noMatches" is found, while "nomatches" gives
// nullopt.
std::optional<CapabilitySearchStatus> InteropKit::capabilitySearchStatusFromString(std::string_view text)
{
    for (const auto& [value, name] : statusNames) {
        if (name == text) {
            return value;
        }
    }
    return std::nullopt;
}

CapabilityMatchReason CapabilityMatchReason::fromJson(const nlohmann::json& json)
{
    const JsonDecoder decoder(json);
    return {decoder.requiredString("field"), decoder.requiredString("token"), decoder.requiredString("snippet")};
}

PlatformKit::JsonValue CapabilityMatchReason::toJson() const
{
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    object["field"] = field;
    object["token"] = token;
    object["snippet"] = snippet;
    return object;
}

CapabilityMatchedCommand CapabilityMatchedCommand::fromJson(const nlohmann::json& json)
{
    const JsonDecoder decoder(json);
    return {decoder.requiredString("name"), decoder.requiredString("summary"), decoder.requiredBool("json")};
}

PlatformKit::JsonValue CapabilityMatchedCommand::toJson() const
{
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    object["name"] = name;
    object["summary"] = summary;
    object["json"] = json;
    return object;
}

CapabilitySearchHit CapabilitySearchHit::fromJson(const nlohmann::json& json)
{
    const JsonDecoder decoder(json);
    // Braces fix the evaluation order from left to right, so the keys are read as listed. toJson
    // writes both array keys even when a hit has no matched commands, which fits the required
    // reads here.
    return {decoder.requiredString("name"),
            decoder.requiredString("cli"),
            decoder.requiredString("version"),
            decoder.requiredArray("matchedCommands", &CapabilityMatchedCommand::fromJson),
            decoder.requiredArray("reasons", &CapabilityMatchReason::fromJson),
            decoder.requiredInt("score")};
}

PlatformKit::JsonValue CapabilitySearchHit::toJson() const
{
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    object["name"] = name;
    object["cli"] = cli;
    object["version"] = version;
    object["matchedCommands"] = PlatformKit::encodeJsonArray(matchedCommands);
    object["reasons"] = PlatformKit::encodeJsonArray(reasons);
    object["score"] = score;
    return object;
}

// Path and modification time arrive together in Registry but are stored as two separate members.
CapabilitySearchResult::CapabilitySearchResult(CapabilitySearchStatus status, std::string message, std::string query,
                                               std::vector<std::string> tokens, std::vector<CapabilitySearchHit> hits,
                                               std::int64_t scannedApps, double durationMs, Registry registry)
    : status(status)
    , message(std::move(message))
    , query(std::move(query))
    , tokens(std::move(tokens))
    , hits(std::move(hits))
    , scannedApps(scannedApps)
    , durationMs(durationMs)
    , registryPath(std::move(registry.path))
    , registryMTime(registry.mTime)
{
}

CapabilitySearchResult CapabilitySearchResult::fromJson(const nlohmann::json& json)
{
    const JsonDecoder decoder(json);
    const std::string statusName = decoder.requiredString("status");
    const auto status = capabilitySearchStatusFromString(statusName);
    // An unknown name is an error rather than a default, so a status this code does not know is
    // not mistaken for success. The exception carries the key and the rejected text.
    if (!status) {
        throw PlatformKit::JsonDecodeError(PlatformKit::JsonDecodeError::Kind::invalid, {std::string("status")},
                                           PlatformKit::JsonDecodeError::Expected::string, statusName);
    }
    return CapabilitySearchResult(*status, decoder.requiredString("message"), decoder.requiredString("query"),
                                  decoder.requiredStringArray("tokens"),
                                  decoder.requiredArray("hits", &CapabilitySearchHit::fromJson),
                                  decoder.requiredInt("scannedApps"), decoder.requiredDouble("durationMs"),
                                  Registry{decoder.requiredString("registryPath"),
                                           decoder.optionalDouble("registryMTime")});
}

PlatformKit::JsonValue CapabilitySearchResult::toJson() const
{
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    object["status"] = std::string(toString(status));
    object["message"] = message;
    object["query"] = query;
    object["tokens"] = tokens;
    object["hits"] = PlatformKit::encodeJsonArray(hits);
    object["scannedApps"] = scannedApps;
    object["durationMs"] = durationMs;
    object["registryPath"] = registryPath;
    // CapabilitySearcher has no time to report when it stops before taking the file stamp, as for
    // an empty query. The key is then absent, and fromJson reads it as optional.
    if (registryMTime) {
        object["registryMTime"] = *registryMTime;
    }
    return object;
}
