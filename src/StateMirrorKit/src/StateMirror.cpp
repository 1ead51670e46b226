/*
 * Keeps one JSON file per application name, an envelope of "app", "updatedAt" and "state", and
 * reads, replaces, changes or removes it. Every writer first takes the exclusive lock beside the
 * file, then writeEnvelope() checks the state and replaces the file in one step; plain reads take
 * no lock and rely on that whole replacement. The mutating functions hold the lock across read,
 * body and write, so two of them cannot lose each other's change. Publishing and clearing swallow
 * failures, while reading and mutating throw StateMirrorReadError for a missing or malformed file.
 */
#include "StateMirrorKit/StateMirror.h"

#include "StateRootKit/HostPaths.h"
#include "StateRootKit/StateRoot.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/JsonDecoder.h"

#include <cmath>
#include <filesystem>
#include <system_error>

using namespace StateMirrorKit;
using PlatformKit::JsonValue;

namespace {

// The text other tools know for a state map that JSON cannot carry.
constexpr std::string_view unencodableObjectText = "state contains a value that JSONSerialization cannot encode";
constexpr std::string_view unencodableStateText = "state contains a non-finite number, which JSON cannot encode";

// Walks containers recursively, and one bad leaf refuses the whole value: [1, [NaN]] fails because
// the inner array does. Empty containers pass.
bool isEncodable(const JsonValue& value)
{
    switch (value.type()) {
    case JsonValue::value_t::object:
    case JsonValue::value_t::array:
        for (const auto& element : value) {
            if (!isEncodable(element)) {
                return false;
            }
        }
        return true;
    case JsonValue::value_t::number_float:
        return std::isfinite(value.get<double>());
    case JsonValue::value_t::null:
    case JsonValue::value_t::string:
    case JsonValue::value_t::boolean:
    case JsonValue::value_t::number_integer:
    case JsonValue::value_t::number_unsigned:
        return true;
    case JsonValue::value_t::binary:
    case JsonValue::value_t::discarded:
        return false;
    }
    return false;
}

// The lock sits on a separate file because the data file itself is replaced on each write, and a
// lock on it would stay with the old one. Callers hold the returned object until their write is
// done.
PlatformKit::FileLock exclusiveLock(const std::string& filePath)
{
    return PlatformKit::FileLock(filePath + ".lock", PlatformKit::FileLock::Mode::exclusive, 0600);
}

// Both writers: the envelope pretty-printed with sorted keys and "/" escaped, moved
// over the file whole. The state is checked first, so nothing is written on a failure.
void writeEnvelope(std::string_view app, const JsonValue& state, const std::string& filePath, bool objectOnly)
{
    // The order decides the message: with objectOnly, a non-object and an object holding NaN both
    // get the object text; without it, arrays and scalars are accepted and only an unencodable
    // value fails, with the other text.
    if (objectOnly && !(state.is_object() && isEncodable(state))) {
        throw StateMirrorReadError::malformed(std::string(unencodableObjectText));
    }
    if (!isEncodable(state)) {
        throw StateMirrorReadError::malformed(std::string(unencodableStateText));
    }
    JsonValue envelope = JsonValue::object();
    envelope["app"] = std::string(app);
    envelope["updatedAt"] = PlatformKit::formatISO8601(PlatformKit::now());
    envelope["state"] = state;
    PlatformKit::writeFileAtomically(filePath, PlatformKit::writeJson(envelope, {.pretty = true, .sortedKeys = true, .escapeSlashes = true}));
}

// Publishing is best effort: on any failure the previous file stays and the caller goes on.
void publishQuietly(std::string_view app, const JsonValue& state, bool objectOnly)
{
    try {
        const std::string filePath = StateMirror::path(app);
        const auto lock = exclusiveLock(filePath);
        writeEnvelope(app, state, filePath, objectOnly);
    } catch (...) {
    }
}

// The file's JSON document; `malformed` when it cannot be read or parsed.
nlohmann::json parseFile(const std::string& filePath)
{
    const auto bytes = PlatformKit::readFile(filePath);
    if (!bytes) {
        throw StateMirrorReadError::malformed("Cannot read the state mirror file " + filePath);
    }
    try {
        return PlatformKit::parseJson(*bytes);
    } catch (const PlatformKit::JsonDecodeError& error) {
        throw StateMirrorReadError::malformed(error.what());
    }
}

// The "state" object of the file; `malformed` with the file's path for any other shape.
JsonValue readStateObject(const std::string& filePath)
{
    const nlohmann::json document = parseFile(filePath);
    if (!document.is_object()) {
        throw StateMirrorReadError::malformed(filePath);
    }
    const auto state = document.find("state");
    if (state == document.end() || !state->is_object()) {
        throw StateMirrorReadError::malformed(filePath);
    }
    return JsonValue(*state);
}

}  // namespace

std::string StateMirror::directory(const PlatformKit::EnvironmentMap& env, std::string_view home)
{
    // A declared directory wins even in a test run, and an empty value counts as not set. Without
    // one, test runs go under the temporary folder, so they do not touch the user's state root.
    if (const auto declared = env.find(std::string(directoryEnv)); declared != env.end() && !declared->second.empty()) {
        return PlatformKit::standardizedPath(declared->second);
    }
    if (StateRootKit::isRunningUnderTest(env)) {
        return PlatformKit::appendingPathComponent(StateRootKit::HostPaths::temporaryDirectory(), testDirectoryName);
    }
    return StateRootKit::path(directoryName, env, home);
}

std::string StateMirror::dir()
{
    return directory(PlatformKit::currentEnvironment(), PlatformKit::homeDirectory());
}

std::string StateMirror::path(std::string_view app)
{
    return PlatformKit::appendingPathComponent(dir(), std::string(app) + ".json");
}

void StateMirror::publish(std::string_view app, const JsonValue& state)
{
    publishQuietly(app, state, false);
}

void StateMirror::publishJSONObject(std::string_view app, const JsonValue& state)
{
    publishQuietly(app, state, true);
}

void StateMirror::clear(std::string_view app)
{
    try {
        const std::string filePath = path(app);
        const auto lock = exclusiveLock(filePath);
        // Checked under the lock, so no publish can slip in between the check and the removal.
        // Only the data file is removed here, not its lock file.
        if (PlatformKit::fileExists(filePath)) {
            std::error_code ignored;
            std::filesystem::remove(filePath, ignored);
        }
    } catch (...) {
        // Best effort, as publish.
    }
}

StateMirrorEnvelope StateMirror::read(std::string_view app)
{
    return readAt(path(app));
}

StateMirrorEnvelope StateMirror::readAt(const std::string& filePath)
{
    // Absence gets its own error kind, which lets callers tell it from a damaged file; an
    // unreadable file counts as malformed.
    if (!PlatformKit::fileExists(filePath)) {
        throw StateMirrorReadError::missing(filePath);
    }
    const nlohmann::json document = parseFile(filePath);
    if (!document.is_object()) {
        throw StateMirrorReadError::malformed("The state mirror file is not a JSON object: " + filePath);
    }
    try {
        StateMirrorEnvelope envelope;
        const PlatformKit::JsonDecoder decoder(document);
        envelope.app = decoder.requiredString("app");
        envelope.updatedAt = decoder.requiredString("updatedAt");
        // Any JSON value is accepted as the state here, even null; only an absent member is an
        // error. readStateObject() is stricter and demands an object.
        const auto state = document.find("state");
        if (state == document.end()) {
            throw PlatformKit::JsonDecodeError("The state mirror file has no \"state\": " + filePath);
        }
        envelope.state = JsonValue(*state);
        return envelope;
    } catch (const PlatformKit::JsonDecodeError& error) {
        throw StateMirrorReadError::malformed(error.what());
    }
}

JsonValue StateMirror::mutate(std::string_view app, StateMirrorMutationRecovery recovery, const StateBody& body)
{
    return mutateAt(path(app), app, recovery, body);
}

// The body gets nullopt when there is no file, or when a malformed one may be replaced. It runs
// under the lock, so it must not publish or mutate the same application itself. If it throws or
// returns an unencodable state, the file stays unchanged.
JsonValue StateMirror::mutateAt(const std::string& filePath, std::string_view app, StateMirrorMutationRecovery recovery, const StateBody& body)
{
    const auto lock = exclusiveLock(filePath);
    std::optional<JsonValue> current;
    if (PlatformKit::fileExists(filePath)) {
        try {
            current = readAt(filePath).state;
        } catch (const StateMirrorReadError& error) {
            // A missing error is rethrown even with replaceMalformed; it can still arise here if
            // the file vanishes after the check above.
            if (error.kind() != StateMirrorReadError::Kind::malformed || recovery != StateMirrorMutationRecovery::replaceMalformed) {
                throw;
            }
        }
    }
    JsonValue next = body(std::move(current));
    writeEnvelope(app, next, filePath, false);
    return next;
}

std::optional<JsonValue> StateMirror::mutateJSONObject(std::string_view app, StateMirrorMutationRecovery recovery, const ObjectBody& body)
{
    const std::string filePath = path(app);
    const auto lock = exclusiveLock(filePath);
    std::optional<JsonValue> current;
    if (PlatformKit::fileExists(filePath)) {
        try {
            current = readStateObject(filePath);
        } catch (const std::exception& error) {
            // With fail, callers see one error type: a StateMirrorReadError goes on as it is, and
            // any other standard exception is wrapped as malformed. With the other recovery,
            // current stays empty and the body starts afresh.
            if (recovery == StateMirrorMutationRecovery::fail) {
                if (dynamic_cast<const StateMirrorReadError*>(&error) != nullptr) {
                    throw;
                }
                throw StateMirrorReadError::malformed(error.what());
            }
        }
    }
    std::optional<JsonValue> next = body(std::move(current));
    // A body that returns nullopt declines the change: nothing is written, and "updatedAt" keeps
    // its old time.
    if (next) {
        writeEnvelope(app, *next, filePath, true);
    }
    return next;
}

JsonValue StateMirror::publishOverlay(std::string_view app, StateMirrorMutationRecovery recovery, const JsonValue& overlay)
{
    if (!overlay.is_object()) {
        throw StateMirrorReadError::malformed(std::string(unencodableObjectText));
    }
    // The lambda returns a value on every path, so the optional dereferenced here is never empty.
    return *mutateJSONObject(app, recovery, [&overlay](std::optional<JsonValue> current) -> std::optional<JsonValue> {
        JsonValue merged = current.value_or(JsonValue::object());
        // With {"a":1,"b":{"x":1}} stored, the overlay {"b":{"y":2}} gives {"a":1,"b":{"y":2}}.
        merged.update(overlay);  // top-level members replaced whole, nested objects not merged
        return merged;
    });
}

JsonValue StateMirror::encodeDate(PlatformKit::TimePoint time)
{
    // Dates inside a state are plain numbers, unlike the envelope's "updatedAt", which is ISO 8601
    // text.
    return PlatformKit::referenceDateSeconds(time);
}

std::optional<PlatformKit::TimePoint> StateMirror::decodeDate(const JsonValue& value)
{
    // Integers are accepted as well as floating-point numbers, since a writer may drop a zero
    // fraction.
    if (!value.is_number()) {
        return std::nullopt;
    }
    return PlatformKit::fromReferenceDateSeconds(value.get<double>());
}
