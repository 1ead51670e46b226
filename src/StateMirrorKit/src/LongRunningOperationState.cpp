/*
 * Builds the progress record of an operation and converts it to and from a JSON object. A single
 * table pairs each status with its text and serves both lookup directions, so written and accepted
 * names cannot drift apart. make() normalises the counters before storing them, while fromJson()
 * takes them as they stand, which is why fractionCompleted() checks them again before dividing.
 * Optional members without a value are left out of the JSON rather than written as null.
 */
#include "StateMirrorKit/LongRunningOperationState.h"

#include "PlatformKit/JsonDecoder.h"

#include <algorithm>
#include <array>
#include <utility>

using namespace StateMirrorKit;

namespace {

constexpr std::array<std::pair<LongRunningOperationStatus, std::string_view>, 4> statusNames{{
    {LongRunningOperationStatus::idle, "idle"},
    {LongRunningOperationStatus::running, "running"},
    {LongRunningOperationStatus::succeeded, "succeeded"},
    {LongRunningOperationStatus::failed, "failed"},
}};

void putText(PlatformKit::JsonValue& object, const char* key, const std::optional<std::string>& value)
{
    if (value)
        object[key] = *value;
}

}  // namespace

std::string_view StateMirrorKit::rawValue(LongRunningOperationStatus status)
{
    for (const auto& [candidate, name] : statusNames) {
        if (candidate == status)
            return name;
    }
    // Reached only for a status the table does not list; a status added to the enum needs its row
    // there, or it is written as "idle".
    return "idle";
}

std::optional<LongRunningOperationStatus> StateMirrorKit::longRunningOperationStatusFromRaw(std::string_view raw)
{
    for (const auto& [status, name] : statusNames) {
        if (name == raw)
            return status;
    }
    // The match is exact, so "Running" finds nothing, and fromJson() turns that into a decode
    // error.
    return std::nullopt;
}

LongRunningOperationState LongRunningOperationState::make(LongRunningOperationStatus status,
                                                          std::optional<std::string> operation,
                                                          std::optional<std::string> phase,
                                                          std::optional<std::int64_t> completed,
                                                          std::optional<std::int64_t> total,
                                                          std::optional<std::string> unit,
                                                          std::optional<std::string> currentTarget, Report report)
{
    LongRunningOperationState state;
    state.status = status;
    state.operation = std::move(operation);
    state.phase = std::move(phase);
    // The counters are kept only as a pair. With a total of 10, a completed of 12 becomes 10, -3
    // becomes 0 and an absent one becomes 0; with a total of 0 or none, both stay unset even if
    // completed was given.
    if (total && *total >= 1) {
        state.total = total;
        state.completed = std::clamp<std::int64_t>(completed.value_or(0), 0, *total);
    }
    state.unit = std::move(unit);
    state.currentTarget = std::move(currentTarget);
    state.startedAt = std::move(report.startedAt);
    state.finishedAt = std::move(report.finishedAt);
    state.message = std::move(report.message);
    state.error = std::move(report.error);
    return state;
}

std::optional<double> LongRunningOperationState::fractionCompleted() const
{
    // A record from fromJson() may hold one counter without the other, or a total of 0. Counters
    // of 3 and 4 give 0.75; nothing is clamped here, so 5 and 4 read from JSON give 1.25.
    if (!completed || !total || *total < 1)
        return std::nullopt;
    return static_cast<double>(*completed) / static_cast<double>(*total);
}

PlatformKit::JsonValue LongRunningOperationState::toJson() const
{
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    object["status"] = std::string(rawValue(status));
    putText(object, "operation", operation);
    putText(object, "phase", phase);
    if (completed)
        object["completed"] = *completed;
    if (total)
        object["total"] = *total;
    putText(object, "unit", unit);
    putText(object, "currentTarget", currentTarget);
    putText(object, "startedAt", startedAt);
    putText(object, "finishedAt", finishedAt);
    putText(object, "message", message);
    putText(object, "error", error);
    return object;
}

LongRunningOperationState LongRunningOperationState::fromJson(const nlohmann::json& object)
{
    const PlatformKit::JsonDecoder decoder(object);
    const std::string statusText = decoder.requiredString("status");
    const auto status = longRunningOperationStatusFromRaw(statusText);
    // An unknown status rejects the whole object before any other member is read.
    if (!status)
        throw PlatformKit::JsonDecodeError("\"status\" is not one of idle, running, succeeded, failed: " + statusText);
    LongRunningOperationState state;
    state.status = *status;
    state.operation = decoder.optionalString("operation");
    state.phase = decoder.optionalString("phase");
    state.completed = decoder.optionalInt("completed");
    state.total = decoder.optionalInt("total");
    state.unit = decoder.optionalString("unit");
    state.currentTarget = decoder.optionalString("currentTarget");
    state.startedAt = decoder.optionalString("startedAt");
    state.finishedAt = decoder.optionalString("finishedAt");
    state.message = decoder.optionalString("message");
    state.error = decoder.optionalString("error");
    return state;
}
