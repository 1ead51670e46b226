/*
 * Checks two small status files written for others to read: a state mirror with product counts,
 * and a pulse file per application. The mirror test publishes twice, reads the JSON back and
 * decodes it again. The pulse tests pass their environment and home folder as arguments, and cover
 * the name, the set of keys and what happens when nothing can be written.
 */
#include "VarnCoreKit/StateMirrorAdoption.h"

#include "VarnCoreKit/HealthPulse.h"

#include "TempHome.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/JsonDecodeError.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace VarnCoreKit;

TEST(StoreStateMirrorAdoptionTest, PublishesIntegerCountsAndReplacesTheState)
{
    TestSupport::TempHome home;
    home.setEnv("TARKO_APP_STATE_DIRECTORY", home.file("mirror"));
    // The nines of this first call must be gone after the second; the three counts there differ,
    // so swapped fields would show.
    StateMirrorAdoption::publish("old", 9, 9, 9);
    StateMirrorAdoption::publish("ok", 3, 5, 2);

    const auto bytes = PlatformKit::readFile(home.file("mirror/varn.json"));
    ASSERT_TRUE(bytes);
    const auto file = nlohmann::json::parse(*bytes);
    EXPECT_EQ(file["app"], "varn");
    const auto& state = file["state"];
    EXPECT_EQ(state["status"], "ok");
    for (const auto& [key, expected] : std::vector<std::pair<const char*, int>>{
             {"installedProductCount", 3}, {"cachedProductCount", 5}, {"lastPrunedProductCount", 2}}) {
        SCOPED_TRACE(key);
        // Checked apart from the value, because the JSON library finds 3.0 equal to 3 and the
        // comparison alone would accept a float.
        EXPECT_TRUE(state[key].is_number_integer());
        EXPECT_EQ(state[key], expected);
    }
    EXPECT_TRUE(state["generatedAt"].is_number());
    const StateMirrorAdoption::State decoded = StateMirrorAdoption::State::fromJson(state);
    EXPECT_EQ(decoded.cachedProductCount, 5);
    // A missing count is an error when decoding and is not filled in with zero.
    auto missing = state;
    missing.erase("lastPrunedProductCount");
    EXPECT_THROW((void)StateMirrorAdoption::State::fromJson(missing), PlatformKit::JsonDecodeError);
}

// Points the state root into a temporary home through a map, so the process environment stays as
// it is.
class StoreHealthPulseTest : public ::testing::Test {
protected:
    StoreHealthPulseTest() { m_env = {{"TARKO_APP_STATE_ROOT", m_home.file("root")}}; }

    [[nodiscard]] std::string pulse(const std::string& app) const
    {
        return m_home.file("root/.tarko-app-state/pulse/" + app + ".pulse");
    }

    TestSupport::TempHome m_home;
    PlatformKit::EnvironmentMap m_env;
};

TEST_F(StoreHealthPulseTest, WritesTheTrimmedNameWithThreeOrFourKeys)
{
    struct Case {
        const char* name;
        std::string app;
        std::optional<std::string> detail;
        std::vector<std::string> keys;
    };
    const std::vector<Case> cases = {
        {"padded name, no detail", "  varn\n", std::nullopt, {"app", "status", "ts"}},
        {"with a detail", "store", "cache pruned", {"app", "detail", "status", "ts"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file name and the "app" value both use the trimmed name: "  varn\n" becomes
        // varn.pulse.
        const std::string trimmed = c.app == "  varn\n" ? "varn" : c.app;
        HealthPulse::publish(c.app, "ok", c.detail, m_env, m_home.path());
        const auto bytes = PlatformKit::readFile(pulse(trimmed));
        ASSERT_TRUE(bytes);
        EXPECT_EQ(bytes->find('\n'), std::string::npos) << "compact";
        const auto object = nlohmann::json::parse(*bytes);
        std::vector<std::string> keys;
        // The library's default object iterates its keys in sorted order, so the expected lists
        // are alphabetical, whatever the order of writing.
        for (const auto& [key, value] : object.items()) {
            keys.push_back(key);
        }
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(object["app"], trimmed);
        EXPECT_TRUE(object["ts"].is_number_integer());
    }
}

TEST_F(StoreHealthPulseTest, BlankNameWritesNothingAndAFileInTheWayCostsOneLine)
{
    testing::internal::CaptureStderr();
    // A name of blanks only is skipped silently, before even the state folder is made.
    HealthPulse::publish(" \t\n", "ok", std::nullopt, m_env, m_home.path());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(std::filesystem::exists(m_home.file("root/.tarko-app-state")));

    // A plain file stands where the pulse folder belongs, so no pulse can be written below it. The
    // failure must not reach the caller and may print just one line.
    TestSupport::writeTestFile(m_home.file("root/.tarko-app-state/pulse"), "a plain file");
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(HealthPulse::publish("varn", "ok", std::nullopt, m_env, m_home.path()));
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(printed.starts_with("HealthPulse: ")) << printed;
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);
}

}  // namespace
