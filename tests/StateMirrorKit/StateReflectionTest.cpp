/*
 * Checks how a C++ value becomes a flat JSON summary. A type lists its members through
 * stateProperties, reflect turns the value into a tree of ReflectedValue nodes, and reflectSummary
 * keeps the members that come down to a scalar or an element count. The edge cases are nested
 * types, empty optionals, wrappers and numbers outside the signed range. The fixture-based test at
 * the end sends the same summary through autoPublish and reads it back as the envelope's state.
 */
#include "StateMirrorKit/StateReflection.h"

#include "MirrorHome.h"

#include "StateMirrorKit/StateMirror.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using namespace StateMirrorKit;
using PlatformKit::JsonValue;

enum class Phase { idle, syncing };
// The summary carries this text for a Phase member, so changing a returned string changes the
// JSON.
std::string_view caseName(Phase phase)
{
    return phase == Phase::idle ? "idle" : "syncing";
}

struct Nested {
    int depth = 1;
    [[nodiscard]] std::vector<StateProperty> stateProperties() const { return {property("depth", depth)}; }
};

// Holds one member for each kind of value the summary treats differently. Containers are reduced
// to their size, and the nested type and the empty optional drop out.
struct Model {
    std::string name = "hub";
    long count = 42;
    bool flag = true;
    Nested nested;
    std::vector<std::string> items = {"a", "b", "c"};
    std::optional<int> missing;
    std::optional<int> present = 5;
    Phase phase = Phase::syncing;
    float ratio = 0.1F;
    std::int32_t delta = -7;
    Published<std::string> title{"Dorvale"};
    std::map<std::string, int> table = {{"x", 1}, {"y", 2}};
    std::set<int> unique = {1};

    [[nodiscard]] std::vector<StateProperty> stateProperties() const
    {
        // The wrapper is listed as "_title", but its summary key is "title": the leading
        // underscore is removed.
        return {property("name", name),       property("count", count),     property("flag", flag),
                property("nested", nested),   property("items", items),     property("missing", missing),
                property("present", present), property("phase", phase),     property("ratio", ratio),
                property("delta", delta),     property("_title", title),    property("table", table),
                property("unique", unique)};
    }
};

struct Empty {
    [[nodiscard]] std::vector<StateProperty> stateProperties() const { return {}; }
};

TEST(StateReflectionTest, SummaryOfTheEdgeCases)
{
    const JsonValue summary = StateMirror::reflectSummary(reflect(Model{}));
    struct Case {
        const char* key;
        std::optional<JsonValue> expected;  // absent: the key is left out
    };
    const std::vector<Case> cases = {
        {"name", JsonValue("hub")},
        {"count", JsonValue(42)},
        {"flag", JsonValue(true)},
        {"nested", std::nullopt},
        {"items", JsonValue(3)},
        {"missing", std::nullopt},
        {"present", JsonValue(5)},
        {"phase", JsonValue("syncing")},
        {"ratio", JsonValue(static_cast<double>(0.1F))},
        {"delta", JsonValue(-7)},
        {"title", JsonValue("Dorvale")},
        {"_title", std::nullopt},
        {"table", JsonValue(2)},
        {"unique", JsonValue(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        if (c.expected) {
            ASSERT_TRUE(summary.contains(c.key));
            EXPECT_EQ(summary[c.key], *c.expected);
        } else {
            EXPECT_FALSE(summary.contains(c.key));
        }
    }
    // Thirteen properties less "nested" and "missing" make eleven. The count also catches an
    // unexpected key that the table doesn't name.
    EXPECT_EQ(summary.size(), 11U);
    // Widening 0.1F to double keeps the float's rounding error, about 0.1000000015, so it must
    // differ from the double 0.1.
    EXPECT_NE(summary["ratio"].get<double>(), 0.1) << "the float's own value, widened";
    // No properties give an empty object, not null.
    EXPECT_EQ(StateMirror::reflectSummary(reflect(Empty{})), JsonValue::object());
}

TEST(StateReflectionTest, LaterKeyWinsAndWrappersWithoutScalarStayOut)
{
    struct Twice {
        [[nodiscard]] std::vector<StateProperty> stateProperties() const
        {
            // Looks like a wrapper by its type name but has no children, so there is no value to
            // find and "_w" must not appear.
            ReflectedValue emptyWrapper;
            emptyWrapper.typeName = "Published<Nested>";
            // Both "_x" and "x" lead to the key "x". The properties are taken in order, so 2
            // replaces 1. The last property has no label and therefore no key to be stored under.
            return {property("_x", 1), property("x", 2), StateProperty{"_w", emptyWrapper},
                    StateProperty{std::nullopt, reflect(std::string("unlabelled"))}};
        }
    };
    EXPECT_EQ(StateMirror::reflectSummary(reflect(Twice{})), JsonValue::parse(R"({"x":2})"));

    // The wrapped value may sit a few levels down; past four levels it is not found.
    ReflectedValue deep = reflect(std::string("deep"));
    // Wraps the text four times, which is the deepest level at which it is still found; the extra
    // layer of tooDeep is the fifth.
    for (int level = 0; level < 4; ++level) {
        ReflectedValue outer;
        outer.children.push_back(StateProperty{"storage", deep});
        deep = outer;
    }
    ASSERT_TRUE(StateMirror::publishedValue(deep));
    EXPECT_EQ(StateMirror::publishedValue(deep)->text, "deep");
    ReflectedValue tooDeep;
    tooDeep.children.push_back(StateProperty{"storage", deep});
    EXPECT_FALSE(StateMirror::publishedValue(tooDeep));
}

TEST(StateReflectionTest, UnsignedValuesFromTwoToTheSixtyThirdStayOut)
{
    struct Unsigned {
        [[nodiscard]] std::vector<StateProperty> stateProperties() const
        {
            // The limit is what a signed 64-bit integer holds: 9223372036854775807 fits, one more
            // does not. Larger values are left out, not wrapped to a negative number or rounded.
            // The 16-bit value always fits.
            return {property("small", std::uint64_t{5}),
                    property("largestSigned", std::uint64_t{9223372036854775807U}),
                    property("twoToThe63", std::uint64_t{9223372036854775808U}),
                    property("largest", UINT64_MAX),
                    property("narrow", std::uint16_t{65535})};
        }
    };
    EXPECT_EQ(StateMirror::reflectSummary(reflect(Unsigned{})),
              JsonValue::parse(R"({"small":5,"largestSigned":9223372036854775807,"narrow":65535})"));
}

TEST(StateReflectionTest, ScalarsOfDatesAndURLs)
{
    // A reflected date becomes ISO text, unlike encodeDate, which gives a number. 86400.75 is one
    // day after the epoch, and the fraction is cut off; rounding would end in 01Z.
    const auto date = StateMirror::jsonScalar(reflect(PlatformKit::fromUnixSeconds(86400.75)));
    EXPECT_EQ(date, JsonValue("1970-01-02T00:00:00Z"));
    const auto url = PlatformKit::URL::parse("https://varn.example/a");
    ASSERT_TRUE(url);
    EXPECT_EQ(StateMirror::jsonScalar(reflect(*url)), JsonValue(url->text()));
}

class AutoPublishTest : public MirrorHome {};

TEST_F(AutoPublishTest, WritesTheSummaryAsTheState)
{
    StateMirror::autoPublish("auto", Model{});
    const StateMirrorEnvelope envelope = StateMirror::read("auto");
    EXPECT_EQ(envelope.state["title"], JsonValue("Dorvale"));
    EXPECT_EQ(envelope.state["items"], JsonValue(3));

    // A type without properties still gets a file, with {} as its state.
    StateMirror::autoPublish("empty", Empty{});
    EXPECT_EQ(StateMirror::read("empty").state, JsonValue::object());
}

}  // namespace
