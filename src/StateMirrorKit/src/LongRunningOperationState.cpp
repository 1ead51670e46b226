#include "StateMirrorKit/LongRunningOperationState.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

using namespace StateMirrorKit;

namespace {

constexpr std::array<std::pair<LongRunningOperationStatus, std::string_view>, 4> statusNames{{
    {LongRunningOperationStatus::idle, "idle"},
    {LongRunningOperationStatus::running, "running"},
    {LongRunningOperationStatus::succeeded, "succeeded"},
    {LongRunningOperationStatus::failed, "failed"},
}};

// Decoding is kept to these two readers so that it can move to a path-aware decoder
// in one place.
std::optional<std::string> optionalText(const nlohmann::json& object, std::string_view key)
{
    return PlatformKit::JsonField::optionalString(object, key);
}

std::optional<std::int64_t> optionalCount(const nlohmann::json& object, std::string_view key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return std::nullopt;
    // Large positive numbers parse as unsigned; beyond the signed range they do not fit.
    if (found->is_number_unsigned() && found->get<std::uint64_t>() > std::uint64_t(INT64_MAX))
        throw PlatformKit::JsonDecodeError("\"" + std::string(key) + "\" is out of the 64-bit range");
    if (found->is_number_integer())
        return found->get<std::int64_t>();
    throw PlatformKit::JsonDecodeError("\"" + std::string(key) + "\" is not a 64-bit integer");
}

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
    return "idle";
}

std::optional<LongRunningOperationStatus> StateMirrorKit::longRunningOperationStatusFromRaw(std::string_view raw)
{
    for (const auto& [status, name] : statusNames) {
        if (name == raw)
            return status;
    }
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
    if (!object.is_object())
        throw PlatformKit::JsonDecodeError("an operation state must be a JSON object");
    const std::string statusText = PlatformKit::JsonField::requiredString(object, "status");
    const auto status = longRunningOperationStatusFromRaw(statusText);
    if (!status)
        throw PlatformKit::JsonDecodeError("\"status\" is not one of idle, running, succeeded, failed: " + statusText);
    LongRunningOperationState state;
    state.status = *status;
    state.operation = optionalText(object, "operation");
    state.phase = optionalText(object, "phase");
    state.completed = optionalCount(object, "completed");
    state.total = optionalCount(object, "total");
    state.unit = optionalText(object, "unit");
    state.currentTarget = optionalText(object, "currentTarget");
    state.startedAt = optionalText(object, "startedAt");
    state.finishedAt = optionalText(object, "finishedAt");
    state.message = optionalText(object, "message");
    state.error = optionalText(object, "error");
    return state;
}
