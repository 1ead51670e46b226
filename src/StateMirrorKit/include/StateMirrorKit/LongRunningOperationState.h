#pragma once

#include "PlatformKit/Json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace StateMirrorKit {

/// Where a long-running operation is. The raw strings are also the JSON form.
enum class LongRunningOperationStatus { idle, running, succeeded, failed };

[[nodiscard]] std::string_view rawValue(LongRunningOperationStatus status);
/// Exact, case-sensitive; absent for any other text.
[[nodiscard]] std::optional<LongRunningOperationStatus> longRunningOperationStatusFromRaw(std::string_view raw);

/// A shared progress record that a tool can publish as (part of) its mirrored state.
struct LongRunningOperationState {
    /// The closing details, given to the builder as one group.
    struct Report {
        std::optional<std::string> startedAt;
        std::optional<std::string> finishedAt;
        std::optional<std::string> message;
        std::optional<std::string> error;

        bool operator==(const Report&) const = default;
    };

    LongRunningOperationStatus status = LongRunningOperationStatus::idle;
    std::optional<std::string> operation;
    std::optional<std::string> phase;
    std::optional<std::int64_t> completed;
    std::optional<std::int64_t> total;
    std::optional<std::string> unit;
    std::optional<std::string> currentTarget;
    std::optional<std::string> startedAt;
    std::optional<std::string> finishedAt;
    std::optional<std::string> message;
    std::optional<std::string> error;

    bool operator==(const LongRunningOperationState&) const = default;

    /// A normalized record: without a total of at least 1 both counts are absent;
    /// otherwise `completed` is clamped into 0…total (absent counts as 0).
    [[nodiscard]] static LongRunningOperationState make(LongRunningOperationStatus status,
                                                        std::optional<std::string> operation = std::nullopt,
                                                        std::optional<std::string> phase = std::nullopt,
                                                        std::optional<std::int64_t> completed = std::nullopt,
                                                        std::optional<std::int64_t> total = std::nullopt,
                                                        std::optional<std::string> unit = std::nullopt,
                                                        std::optional<std::string> currentTarget = std::nullopt,
                                                        Report report = {});

    /// Status idle, everything else absent.
    [[nodiscard]] static LongRunningOperationState idle() { return {}; }

    /// completed / total; absent without both or with a total below 1. Not clamped:
    /// a decoded record may give more than 1.
    [[nodiscard]] std::optional<double> fractionCompleted() const;

    /// One object: "status" always, every other key only when its field is present.
    [[nodiscard]] PlatformKit::JsonValue toJson() const;
    /// Needs "status" with one of the four raw strings; other keys may be missing or
    /// null; a wrong type fails. Values are taken as they are (no normalization).
    /// Throws PlatformKit::JsonDecodeError.
    [[nodiscard]] static LongRunningOperationState fromJson(const nlohmann::json& object);
};

}  // namespace StateMirrorKit
