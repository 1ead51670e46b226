/*
 * Pins the JSON form of procedures, their steps and origin references, and the text of a step's
 * command line. Values go through toJson and writeJson to text and back through parseJson and
 * fromJson, so writer and reader are checked against each other as well as against literal text.
 */
#include "InteropKit/Procedure.h"

#include "InteropKit/OriginRef.h"

#include "PlatformKit/Json.h"

#include <gtest/gtest.h>

using namespace InteropKit;

namespace {

// Text written with these options has no spaces between members and keeps the order toJson gave
// them, which the literal texts below depend on.
constexpr PlatformKit::JsonWriteOptions compact{false, false, true};

}  // namespace

TEST(ProcedureTest, StepCommandLineJoinsWithSingleSpaces)
{
    // Arguments are joined without quoting, so the text cannot be split back reliably: {"a b",
    // "c"} looks the same as three separate arguments. An empty argument still brings its space,
    // hence the trailing one in "ordwin ".
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"build", "--json"}, "ordwin build --json"},
        {{}, "ordwin"},
        {{""}, "ordwin "},
        {{"a b", "c"}, "ordwin a b c"},
    };
    for (const auto& [argv, expected] : cases) {
        SCOPED_TRACE(expected);
        EXPECT_EQ((Procedure::Step{"s", "t", "ordwin", argv, false, false}.commandLine()), expected);
    }
}

TEST(ProcedureTest, EveryMemberIsRequired)
{
    const std::string step = R"({"id":"s","title":"t","app":"a","argv":[],"mutation":false,"json":true})";
    // Each text departs from a readable procedure in one place: no owner, a null owner, no steps,
    // a step without mutation, a number in argv, a string for mutation.
    const std::string cases[] = {
        R"({"id":"p","title":"t","summary":"s","steps":[]})",
        R"({"id":"p","title":"t","summary":"s","owner":null,"steps":[]})",
        R"({"id":"p","title":"t","summary":"s","owner":"o"})",
        R"({"id":"p","title":"t","summary":"s","owner":"o","steps":[{"id":"s","title":"t","app":"a","argv":[],"json":true}]})",
        R"({"id":"p","title":"t","summary":"s","owner":"o","steps":[{"id":"s","title":"t","app":"a","argv":[1],"mutation":false,"json":true}]})",
        R"({"id":"p","title":"t","summary":"s","owner":"o","steps":[{"id":"s","title":"t","app":"a","argv":[],"mutation":"no","json":true}]})",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_THROW((void)Procedure::fromJson(PlatformKit::parseJson(text)), PlatformKit::JsonDecodeError);
    }
    // Unlike a missing member, an unknown one such as extra is ignored.
    const Procedure read = Procedure::fromJson(PlatformKit::parseJson(
        R"({"id":"p","title":"t","summary":"s","owner":"o","extra":1,"steps":[)" + step + "]}"));
    EXPECT_EQ(read.steps, (std::vector<Procedure::Step>{{"s", "t", "a", {}, false, true}}));
}

TEST(ProcedureTest, WritesInDeclarationOrderAndReadsBack)
{
    // The second procedure shows that empty strings and an empty step list are valid values and
    // survive the round trip.
    const Procedure procedures[] = {
        {"ship", "Ship", "Ship it", "ops", {{"b", "Build", "ordwin", {"build"}, true, false}}},
        {"empty", "", "", "", {}},
    };
    EXPECT_EQ(PlatformKit::writeJson(procedures[0].toJson(), compact),
              R"({"id":"ship","title":"Ship","summary":"Ship it","owner":"ops","steps":[)"
              R"({"id":"b","title":"Build","app":"ordwin","argv":["build"],"mutation":true,"json":false}]})");
    for (const Procedure& procedure : procedures) {
        SCOPED_TRACE(procedure.id);
        EXPECT_EQ(Procedure::fromJson(PlatformKit::parseJson(PlatformKit::writeJson(procedure.toJson(), compact))),
                  procedure);
    }
}

TEST(OriginRefTest, ReplyToIsOptional)
{
    // Without a reply the member is left out of the text, yet an explicit null reads back as the
    // same value.
    const OriginRef withoutReply{"hub", "room-1", "m-9", std::nullopt};
    EXPECT_EQ(PlatformKit::writeJson(withoutReply.toJson(), compact), R"({"app":"hub","roomID":"room-1","messageID":"m-9"})");
    EXPECT_EQ(OriginRef::fromJson(PlatformKit::parseJson(R"({"app":"hub","roomID":"room-1","messageID":"m-9","replyTo":null})")),
              withoutReply);

    const OriginRef withReply{"hub", "room-1", "m-9", "m-8"};
    EXPECT_EQ(OriginRef::fromJson(PlatformKit::parseJson(PlatformKit::writeJson(withReply.toJson(), compact))), withReply);
    EXPECT_THROW((void)OriginRef::fromJson(PlatformKit::parseJson(R"({"app":"hub","roomID":"r"})")),
                 PlatformKit::JsonDecodeError);
    // Null stands for no reply, but a value of the wrong type is still an error.
    EXPECT_THROW((void)OriginRef::fromJson(PlatformKit::parseJson(R"({"app":"hub","roomID":"r","messageID":"m","replyTo":3})")),
                 PlatformKit::JsonDecodeError);
}
