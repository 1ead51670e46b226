#pragma once

#include "PlatformKit/Json.h"

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace DorvaleCore {

/// What a feedback item is about. JSON: the raw value.
enum class FeedbackCategory { bug, featureRequest, praise, churnReason, question, other };
inline constexpr std::array<FeedbackCategory, 6> allFeedbackCategories = {
    FeedbackCategory::bug,         FeedbackCategory::featureRequest, FeedbackCategory::praise,
    FeedbackCategory::churnReason, FeedbackCategory::question,       FeedbackCategory::other};
/// "bug", "feature-request", "praise", "churn-reason", "question", "other".
[[nodiscard]] std::string_view rawValue(FeedbackCategory category);
[[nodiscard]] std::optional<FeedbackCategory> feedbackCategoryFromRawValue(std::string_view raw);

enum class FeedbackSentiment { positive, neutral, negative };
inline constexpr std::array<FeedbackSentiment, 3> allFeedbackSentiments = {
    FeedbackSentiment::positive, FeedbackSentiment::neutral, FeedbackSentiment::negative};
/// "pos", "neu", "neg".
[[nodiscard]] std::string_view rawValue(FeedbackSentiment sentiment);
[[nodiscard]] std::optional<FeedbackSentiment> feedbackSentimentFromRawValue(std::string_view raw);

enum class FeedbackStatus { new_, triaged, linked, closed };
inline constexpr std::array<FeedbackStatus, 4> allFeedbackStatuses = {FeedbackStatus::new_, FeedbackStatus::triaged,
                                                                      FeedbackStatus::linked, FeedbackStatus::closed};
/// "new", "triaged", "linked", "closed".
[[nodiscard]] std::string_view rawValue(FeedbackStatus status);
[[nodiscard]] std::optional<FeedbackStatus> feedbackStatusFromRawValue(std::string_view raw);

/// One support inquiry (or other feedback item), shared as one JSON file with the
/// maker's customer-support tool. Identified by `id`; equality compares all nine fields.
struct CustomerFeedback {
    std::string id{};  ///< a UUID in upper-case canonical form; set once
    std::string slug{};
    std::string text{};
    std::string source{};
    std::optional<FeedbackCategory> category{};
    std::optional<FeedbackSentiment> sentiment{};
    std::vector<std::string> tags{};
    bool featureCandidate = false;
    FeedbackStatus status = FeedbackStatus::new_;

    /// The nine members; "category" and "sentiment" only when present; "id" upper-case.
    [[nodiscard]] PlatformKit::JsonValue toJson() const;
    /// Strict: "id" (a UUID, either letter case), "slug", "text", "source", "tags",
    /// "featureCandidate" and "status" required with their types; a raw value outside the
    /// lists fails; "category" and "sentiment" absent or null read as absent; other
    /// members are ignored. Throws PlatformKit::JsonDecodeError.
    [[nodiscard]] static CustomerFeedback fromJson(const nlohmann::json& json);

    bool operator==(const CustomerFeedback&) const = default;
};

}  // namespace DorvaleCore
