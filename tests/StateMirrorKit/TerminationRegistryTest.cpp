/*
 * Checks that a registry remembers one policy per app name and touches the mirror files only when
 * applyAll runs. Policies are registered first, then applied to files that were published
 * beforehand, and the files show which policy took effect.
 */
#include "StateMirrorKit/TerminationRegistry.h"

#include "StateMirrorKit/StateMirror.h"

#include "MirrorHome.h"

#include "PlatformKit/FileSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace StateMirrorKit;
using PlatformKit::JsonValue;
using StateMirror::TerminationPolicy;

namespace {

class TerminationRegistryTest : public MirrorHome {};

}  // namespace

TEST_F(TerminationRegistryTest, KeepsTheLastPolicyPerNameAndRunsThemAll)
{
    TerminationRegistry registry;
    for (const char* app : {"one", "two", "bad"}) {
        StateMirror::publishJSONObject(app, JsonValue::parse(R"({"phase":"run"})"));
    }
    // Replaces the valid file just published. The patch for "bad" can't succeed, and it must not
    // keep "two" from getting its own.
    TestSupport::writeTestFile(mirrorFile("bad"), "garbage");

    registry.registerPolicy("one", TerminationPolicy::patchFinal(JsonValue::parse(R"({"phase":"quit"})")));
    // Registering the same name again replaces the patch, so "one" must be gone afterwards, not
    // merely changed.
    registry.registerPolicy("one", TerminationPolicy::clear());
    registry.registerPolicy("bad", TerminationPolicy::patchFinal(JsonValue::parse(R"({"phase":"quit"})")));
    registry.registerPolicy("two", TerminationPolicy::patchFinal(JsonValue::parse(R"({"phase":"quit"})")));
    registry.applyAll();

    EXPECT_FALSE(std::filesystem::exists(mirrorFile("one")));
    EXPECT_EQ(contents("bad"), "garbage");
    EXPECT_EQ(StateMirror::read("two").state, JsonValue::parse(R"({"phase":"quit"})"));

    // The policies stay registered: a second run applies them again.
    StateMirror::publishJSONObject("one", JsonValue::parse(R"({"phase":"run"})"));
    registry.applyAll();
    EXPECT_FALSE(std::filesystem::exists(mirrorFile("one")));
}

TEST_F(TerminationRegistryTest, OnTerminateRegistersWithTheSharedRegistry)
{
    StateMirror::publishJSONObject("shared-app", JsonValue::parse(R"({"phase":"run"})"));
    StateMirror::onTerminate("shared-app", TerminationPolicy::patchFinal(JsonValue::parse(R"({"phase":"quit"})")));
    // Registration alone must leave the file as it is.
    EXPECT_EQ(StateMirror::read("shared-app").state, JsonValue::parse(R"({"phase":"run"})"));

    // Running the shared registry applies the policy, which shows that onTerminate stored it
    // there.
    TerminationRegistry::shared().applyAll();
    EXPECT_EQ(StateMirror::read("shared-app").state, JsonValue::parse(R"({"phase":"quit"})"));
}
