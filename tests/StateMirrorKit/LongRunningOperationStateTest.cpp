/*
 * Covers the two ways to get an operation state, which treat counts differently: make brings them
 * into range, while fromJson keeps what the text says, even 12 of 10. Encoding leaves out fields
 * without a value, and decoding throws JsonDecodeError for a wrong shape where it could have used
 * a default.
 */
#include "StateMirrorKit/LongRunningOperationState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace StateMirrorKit;
using Status = LongRunningOperationStatus;

TEST(LongRunningOperationStateTest, NormalizesCountsWhenBuilt)
{
    struct Case {
        std::optional<std::int64_t> completed;
        std::optional<std::int64_t> total;
        std::optional<std::int64_t> storedCompleted;
        std::optional<std::int64_t> storedTotal;
        std::optional<double> fraction;
    };
    // Without a positive total both counts are dropped, even a valid completed count. With one,
    // completed is held between 0 and the total: 15 of 10 is stored as 10 and gives 1.0, -3
    // becomes 0, and a missing count becomes 0. The last row puts both limits of the type
    // together, where subtracting one from the other would overflow.
    const std::vector<Case> cases = {
        {5, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {std::nullopt, 10, 0, 10, 0.0},
        {15, 10, 10, 10, 1.0},
        {-3, 10, 0, 10, 0.0},
        {4, 10, 4, 10, 0.4},
        {4, 0, std::nullopt, std::nullopt, std::nullopt},
        {4, -2, std::nullopt, std::nullopt, std::nullopt},
        {INT64_MIN, INT64_MAX, 0, INT64_MAX, 0.0},
    };
    for (const Case& c : cases) {
        // The -99 only stands for an absent count in the failure message.
        SCOPED_TRACE(::testing::Message() << c.completed.value_or(-99) << "/" << c.total.value_or(-99));
        const auto state = LongRunningOperationState::make(Status::running, "copy", std::nullopt, c.completed, c.total);
        EXPECT_EQ(state.completed, c.storedCompleted);
        EXPECT_EQ(state.total, c.storedTotal);
        EXPECT_EQ(state.fractionCompleted(), c.fraction);
    }
}

TEST(LongRunningOperationStateTest, EncodesPresentFieldsOnlyAndReadsThemBack)
{
    EXPECT_EQ(PlatformKit::writeJson(LongRunningOperationState::idle().toJson(), {.pretty = false}),
              R"({"status":"idle"})");

    const auto state = LongRunningOperationState::make(
        Status::failed, "import", "copy/files", 3, 8, "files", "a.txt",
        {.startedAt = "2026-01-01T00:00:00Z", .finishedAt = std::nullopt, .message = "stopped", .error = "disk full"});
    const auto json = state.toJson();
    EXPECT_EQ(json.size(), 10U);  // every field but finishedAt
    EXPECT_FALSE(json.contains("finishedAt"));
    EXPECT_EQ(json["completed"], 3);
    // Goes through written text and not just the JSON value, so the numbers and the missing
    // finishedAt must survive printing and parsing.
    EXPECT_EQ(LongRunningOperationState::fromJson(PlatformKit::parseJson(PlatformKit::writeJson(json))), state);
}

TEST(LongRunningOperationStateTest, DecodesWithoutNormalizingAndRejectsBadShapes)
{
    // A null phase reads as absent and the unknown key is ignored. The counts stay as written, so
    // the fraction is 12 / 10 = 1.2 and callers must expect values above 1.
    const auto decoded = LongRunningOperationState::fromJson(
        PlatformKit::parseJson(R"({"status":"running","completed":12,"total":10,"phase":null,"extra":[1]})"));
    EXPECT_EQ(decoded.completed, 12);
    EXPECT_EQ(decoded.phase, std::nullopt);
    EXPECT_DOUBLE_EQ(decoded.fractionCompleted().value_or(0), 1.2);

    // The status must be present, be text and match a known name with its exact case; unlike
    // phase, it may not be null. Counts must be whole numbers that fit a signed 64-bit integer,
    // and 9223372036854775808 is one more than the largest.
    for (const char* text : {
             R"({})",
             R"({"status":"Idle"})",
             R"({"status":"paused"})",
             R"({"status":null})",
             R"({"status":"idle","completed":"3"})",
             R"({"status":"idle","completed":1.5})",
             R"({"status":"idle","total":9223372036854775808})",
             R"({"status":"idle","message":7})",
             R"(["idle"])",
         }) {
        SCOPED_TRACE(text);
        EXPECT_THROW((void)LongRunningOperationState::fromJson(PlatformKit::parseJson(text)),
                     PlatformKit::JsonDecodeError);
    }
}
