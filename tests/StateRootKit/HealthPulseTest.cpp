/*
 * Checks the small pulse file that tells an app's status and the time it was reported. publish
 * trims the name, finds the state root from the environment or the tenant context, and puts one
 * compact JSON line in the pulse folder. The tests compare exact bytes, follow where the file
 * lands, and check that bad names and an unwritable root are reported on a single stderr line. The
 * last test reads while publishing to show that a pulse is replaced as a whole.
 */
#include "StateRootKit/HealthPulse.h"

#include "TempHome.h"
#include "VisibleLines.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Json.h"
#include "PlatformKit/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace StateRootKit;
using PlatformKit::EnvironmentMap;

namespace {

class HealthPulseTest : public ::testing::Test {
protected:
    [[nodiscard]] EnvironmentMap rootedEnv() const { return {{"TARKO_APP_STATE_ROOT", m_home.file("root")}}; }
    [[nodiscard]] std::string pulseFile(const std::string& name) const
    {
        return m_home.file("root/.tarko-app-state/pulse/" + name + ".pulse");
    }

    TestSupport::TempHome m_home;
};

}  // namespace

TEST_F(HealthPulseTest, WritesTheExactCompactSortedBytes)
{
    struct Case {
        std::string name;
        std::string app;
        std::string status;
        std::optional<std::string> detail;
        double unixTime;
        std::string expected;
    };
    // Keys are sorted and slashes escaped. The surrounding whitespace of " dorvale\n" is trimmed,
    // while a line break inside the status is kept and escaped. An absent detail leaves the key
    // out, but an empty one is written. Times are cut toward zero: 1700000000.9 gives 1700000000
    // and -1.5 gives -1, where rounding down would give -2.
    const std::vector<Case> cases = {
        {"no detail, fraction cut off", " dorvale\n", "ok", std::nullopt, 1700000000.9,
         R"({"app":"dorvale","status":"ok","ts":1700000000})"},
        {"detail with slashes", "dorvale", "ok", "see https://varn.example/x", 1700000001.0,
         R"({"app":"dorvale","detail":"see https:\/\/varn.example\/x","status":"ok","ts":1700000001})"},
        {"empty detail kept", "dorvale", "degraded", "", 5.5, R"({"app":"dorvale","detail":"","status":"degraded","ts":5})"},
        {"line break in status", "dorvale", "a\nb", std::nullopt, 7.0, R"({"app":"dorvale","status":"a\nb","ts":7})"},
        {"Korean text unescaped", "dorvale", "정상", std::nullopt, 8.0, R"({"app":"dorvale","status":"정상","ts":8})"},
        {"before 1970 toward zero", "dorvale", "ok", std::nullopt, -1.5, R"({"app":"dorvale","status":"ok","ts":-1})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HealthPulse::publish(c.app, c.status, c.detail, rootedEnv(), m_home.path(), PlatformKit::fromUnixSeconds(c.unixTime));
        // The cases share one file, so an exact match also shows that nothing of a longer earlier
        // pulse is left.
        EXPECT_EQ(PlatformKit::readFile(pulseFile("dorvale")), c.expected);
    }
}

TEST_F(HealthPulseTest, StampsTheCurrentTimeByDefault)
{
    // Cut to whole seconds like the stamp itself; with the fraction kept, a stamp from the same
    // second could seem to lie before the start.
    const auto before = static_cast<long long>(PlatformKit::unixSeconds(PlatformKit::now()));
    HealthPulse::publish("dorvale", "ok", std::nullopt, rootedEnv(), m_home.path());
    const auto after = static_cast<long long>(PlatformKit::unixSeconds(PlatformKit::now()));

    const auto pulse = PlatformKit::parseJson(PlatformKit::readFile(pulseFile("dorvale")).value_or(""));
    ASSERT_TRUE(pulse["ts"].is_number_integer());
    EXPECT_GE(pulse["ts"].get<long long>(), before);
    EXPECT_LE(pulse["ts"].get<long long>(), after);
}

TEST_F(HealthPulseTest, BlankNameDoesNothingAtAll)
{
    ::testing::internal::CaptureStderr();
    // The Unicode line separator U+2028 is trimmed like the ASCII whitespace, which leaves an
    // empty name. That is silently ignored, unlike the unusable names in the next test, and not
    // even the root folder is created.
    HealthPulse::publish(" \n\t\u2028", "ok", std::nullopt, rootedEnv(), m_home.path());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(std::filesystem::exists(m_home.file("root")));
}

TEST_F(HealthPulseTest, ANameThatIsNotOneFileNameWritesNothingAndSaysSo)
{
    const std::pair<std::string, std::string> cases[] = {
        {"../escaped", "../escaped"},
        {"a/b", "a/b"},
        {"..", ".."},
        {".", "."},
        {" ../../outside ", "../../outside"},
        // Shown on one line, not acted on by the terminal.
        {"a/\x1b[2J\xE2\x80\xAE" "b\tc\xC2\x9B", R"(a/\u001b[2J\u202eb\u0009c\u009b)"},
    };
    for (const auto& [name, shown] : cases) {
        SCOPED_TRACE(name);
        ::testing::internal::CaptureStderr();
        HealthPulse::publish(name, "ok", std::nullopt, rootedEnv(), m_home.path());
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(printed, "HealthPulse: not a usable app name: " + shown + "\n");
    }
    std::vector<std::string> written;
    // Searches the whole home, since a name with ".." would put its file outside the pulse folder.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_home.path())) {
        if (entry.is_regular_file()) {
            written.push_back(entry.path().string());
        }
    }
    EXPECT_EQ(written, std::vector<std::string>{}) << "no pulse anywhere";
}

TEST_F(HealthPulseTest, LandsUnderTheTenantRootAndIgnoresTheMirrorFolder)
{
    TestSupport::writeTestFile(m_home.file(".halcyra/current-context.json"), R"({"tenantID":"tenant:acme"})");
    // The mirror's directory variable is set, but a pulse does not follow it: the file goes below
    // the tenant root and the mirror folder is never created.
    const EnvironmentMap env = {{"TARKO_APP_STATE_DIRECTORY", m_home.file("mirror")}};
    HealthPulse::publish("dorvale", "ok", std::nullopt, env, m_home.path());
    EXPECT_TRUE(std::filesystem::is_regular_file(m_home.file(".tenants/acme/.tarko-app-state/pulse/dorvale.pulse")));
    EXPECT_FALSE(std::filesystem::exists(m_home.file("mirror")));
}

TEST_F(HealthPulseTest, ReportsAnUnwritableRootOnOneLineAndReturns)
{
    // The root's own name carries a line break and a terminal command.
    const std::string root = m_home.file("root\n\x1b]0;title\x07");
    // A regular file in the root's place makes it impossible to create the folders below it.
    TestSupport::writeTestFile(root, "a file where the root folder should be");
    ::testing::internal::CaptureStderr();
    HealthPulse::publish("dorvale", "ok", std::nullopt, {{"TARKO_APP_STATE_ROOT", root}}, m_home.path());
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(printed.starts_with("HealthPulse: ")) << printed;
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
    EXPECT_TRUE(TestSupport::showsOnlyVisibleLines(printed, R"(root\u000a\u001b]0;title\u0007)"));
}

TEST_F(HealthPulseTest, ReplacesThePulseWholeSoReadersNeverSeeATornFile)
{
    HealthPulse::publish("dorvale", "ok", std::nullopt, rootedEnv(), m_home.path());
    // A second name for the first pulse: a write in place would change it too.
    std::filesystem::create_hard_link(pulseFile("dorvale"), m_home.file("first.pulse"));
    // Kept for the end: if publish wrote into the existing file, the hard link would show the new
    // bytes as well.
    const auto firstBytes = PlatformKit::readFile(pulseFile("dorvale"));

    // Both are shared between the reader thread and this one, hence atomic.
    std::atomic<bool> done = false;
    std::atomic<int> torn = 0;
    std::thread reader([&] {
        while (!done) {
            const auto bytes = PlatformKit::readFile(pulseFile("dorvale"));
            // The first pulse exists before the reader starts, so a file that is missing for a
            // moment counts as torn just like one that doesn't parse.
            if (!bytes || !PlatformKit::parseJsonIfValid(*bytes)) {
                ++torn;
            }
        }
    });
    const std::string longDetail(4096, 'x');
    // Alternates between a pulse of over 4096 bytes and a short one, so the file both grows and
    // shrinks under the reader.
    for (int i = 0; i < 300; ++i) {
        HealthPulse::publish("dorvale", "ok", i % 2 == 0 ? std::optional(longDetail) : std::nullopt, rootedEnv(), m_home.path());
    }
    // Has to come before the join, as the reader loops until it sees this flag.
    done = true;
    reader.join();
    EXPECT_EQ(torn, 0);

    // New files were moved into place, and no temporary file is left behind.
    EXPECT_EQ(PlatformKit::readFile(m_home.file("first.pulse")), firstBytes);
    const auto entries = std::distance(std::filesystem::directory_iterator(m_home.file("root/.tarko-app-state/pulse")),
                                       std::filesystem::directory_iterator());
    EXPECT_EQ(entries, 1);
}
