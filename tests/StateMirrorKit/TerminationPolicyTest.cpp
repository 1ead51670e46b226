/*
 * Checks what applying a termination policy does to a mirror file on disk. patchFinal lays its
 * members over the published state, and clear removes the file. Cases start from a cleared name,
 * publish a state if they have one, apply the policy and look at what remains.
 */
#include "StateMirrorKit/TerminationPolicy.h"

#include "StateMirrorKit/StateMirror.h"

#include "MirrorHome.h"

#include "PlatformKit/FileSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace StateMirrorKit;
using PlatformKit::JsonValue;
using StateMirror::TerminationPolicy;

namespace {

class TerminationPolicyTest : public MirrorHome {};

}  // namespace

TEST_F(TerminationPolicyTest, PatchesOrClearsOnlyWhatIsThere)
{
    struct Case {
        std::string name;
        std::optional<std::string> state;  // the published state, absent for no file
        TerminationPolicy policy;
        std::optional<std::string> expectedState;  // absent: no file afterwards
    };
    // In the patch case "a" stays 1, "phase" goes from "run" to "quit" and "b" is added. A patch
    // is applied as a whole or not at all: next to the NaN stands {"a":2}, and yet "a" must remain
    // 1.
    const std::vector<Case> cases = {
        {"patch without a file writes none", std::nullopt, TerminationPolicy::patchFinal(JsonValue::parse(R"({"phase":"quit"})")), std::nullopt},
        {"patch keeps other keys", R"({"a":1,"phase":"run"})", TerminationPolicy::patchFinal(JsonValue::parse(R"({"phase":"quit","b":{"c":true}})")),
         R"({"a":1,"b":{"c":true},"phase":"quit"})"},
        {"patch that JSON cannot carry changes nothing", R"({"a":1})", TerminationPolicy::patchFinal(JsonValue{{"a", 2}, {"ratio", std::nan("")}}),
         R"({"a":1})"},
        {"clear without a file", std::nullopt, TerminationPolicy::clear(), std::nullopt},
        {"clear removes the file", R"({"a":1})", TerminationPolicy::clear(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StateMirror::clear("dorvale");
        if (c.state) {
            StateMirror::publishJSONObject("dorvale", JsonValue::parse(*c.state));
        }
        StateMirror::applyTerminationPolicy("dorvale", c.policy);
        if (c.expectedState) {
            EXPECT_EQ(StateMirror::read("dorvale").state, JsonValue::parse(*c.expectedState));
        } else {
            EXPECT_FALSE(std::filesystem::exists(mirrorFile("dorvale")));
        }
    }
}

TEST_F(TerminationPolicyTest, LeavesAMalformedFileAsItIs)
{
    // One text isn't JSON at all, the other is a valid envelope whose state is an array. A patch
    // has no object to merge into in either, and must keep the bytes instead of replacing them.
    const std::vector<std::string> files = {"garbage", R"({"app":"x","updatedAt":"t","state":[1]})"};
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        TestSupport::writeTestFile(mirrorFile("dorvale"), file);
        StateMirror::applyTerminationPolicy("dorvale", TerminationPolicy::patchFinal(JsonValue::parse(R"({"a":1})")));
        EXPECT_EQ(contents("dorvale"), file);
    }
}
