/*
 * Checks how a named app's state is stored as a JSON envelope on disk, read back, changed in place
 * and left alone when an operation fails. The tests work on real files below the fixture's home:
 * they seed one through publish or as raw text, call a StateMirror operation, then compare the raw
 * bytes or the decoded envelope. The table-driven file tests reuse the name "dorvale", so a case
 * removes the mirror file before it seeds its own. The concurrency test runs two processes and two
 * threads against the same two names, which checks locking and whole-file replacement together.
 */
#include "StateMirrorKit/StateMirror.h"

#include "StateMirrorKit/StateMirrorHealth.h"

#include "MirrorHome.h"

#include "PlatformKit/FileSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace StateMirrorKit;
using PlatformKit::EnvironmentMap;
using PlatformKit::JsonValue;
using Recovery = StateMirrorMutationRecovery;

namespace {

class StateMirrorTest : public MirrorHome {};

// Assigns member by member into an explicit object, so the JSON library never has to guess whether
// nested braces mean an array or an object. An empty list gives {} instead of null, and a repeated
// key keeps its last value.
JsonValue object(std::initializer_list<std::pair<const std::string, JsonValue>> members)
{
    JsonValue result = JsonValue::object();
    for (const auto& [key, value] : members) {
        result[key] = value;
    }
    return result;
}

// The StateMirrorReadError the call throws; absent (and a test failure) when it throws none.
template <class Call>
std::optional<StateMirrorReadError> readErrorOf(const Call& call)
{
    // Catches just this one type. Anything else the call throws passes through to the test
    // framework and fails the test there.
    try {
        (void)call();
    } catch (const StateMirrorReadError& error) {
        // Returned as a copy, so the caller can inspect kind and detail after the handler has
        // ended.
        return error;
    }
    // A non-fatal failure lets the function still return, so callers must check the optional
    // before they ask for its kind.
    ADD_FAILURE() << "no StateMirrorReadError";
    return std::nullopt;
}

// A type of its own, unrelated to StateMirrorReadError, so a test can tell that the body's
// exception came out of mutate unchanged and was not turned into a read error.
class BodyFailure : public std::runtime_error {
public:
    BodyFailure() : std::runtime_error("the body gave up") {}
};

}  // namespace

TEST_F(StateMirrorTest, FolderFollowsItsVariableTestRunAndStateRoot)
{
    // This tenant context exists during every case, so the cases that expect another folder also
    // show that their rule is applied ahead of the tenant root.
    TestSupport::writeTestFile(m_home.file(".halcyra/current-context.json"), R"({"tenantID":"tenant:acme"})");
    // None of the case environments holds TMPDIR, yet the test-run folder is expected below this
    // one.
    m_home.setEnv("TMPDIR", m_home.file("tmp"));
    const std::string testFolder = m_home.file("tmp/tarko-app-state-tests");
    struct Case {
        std::string name;
        EnvironmentMap env;
        std::string expected;
    };
    // The cases fix the precedence: directory variable, then test run, then root variable, then
    // tenant root. An empty directory variable counts as unset, whereas an empty DORVALE_TEST_RUN
    // still marks a test run, because its presence is enough. Paths are normalised too: "d/./e/"
    // becomes "d/e".
    const std::vector<Case> cases = {
        {"variable standardized", {{"TARKO_APP_STATE_DIRECTORY", m_home.file("d/./e/")}}, m_home.file("d/e")},
        {"variable wins over a test run", {{"TARKO_APP_STATE_DIRECTORY", "/d"}, {"XCTestBundlePath", ""}}, "/d"},
        {"test run ignores the root variable", {{"TARKO_APP_STATE_ROOT", "/r"}, {"DORVALE_TEST_RUN", "1"}}, testFolder},
        {"empty variable ignored", {{"TARKO_APP_STATE_DIRECTORY", ""}, {"DORVALE_TEST_RUN", ""}}, testFolder},
        {"below the root variable", {{"TARKO_APP_STATE_ROOT", "/r/"}}, "/r/.tarko-app-state"},
        {"below the tenant root", {{"TARKO_APP_STATE_DIRECTORY", ""}}, m_home.file(".tenants/acme/.tarko-app-state")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StateMirror::directory(c.env, m_home.path()), c.expected);
    }
    EXPECT_EQ(StateMirror::path("dorvale"), mirrorFile("dorvale"));
}

TEST_F(StateMirrorTest, PublishWritesAnEnvelopeWithSortedKeysIsoTimeAnd2001Dates)
{
    // One day and a quarter second after the 2001 reference date, so the encoded number must be
    // 86400.25. A quarter is exact in binary, which is what allows the exact comparisons further
    // down.
    const auto when = PlatformKit::fromUnixSeconds(PlatformKit::referenceDateOffset + 86400.25);
    // The members are deliberately out of order at the top level, so sorted output can't come from
    // insertion order. The array holds "b" before "a" and must keep that order, since only object
    // keys are sorted.
    const JsonValue state = object({
        {"zeta", 1},
        {"alpha", object({{"url", "https://varn.example/a"}, {"when", StateMirror::encodeDate(when)}})},
        {"list", JsonValue::array({"b", "a"})},
    });

    // Rounded down because updatedAt carries whole seconds. A publish at 10.7 is stamped 10, which
    // would lie before an unrounded start of 10.7.
    const double before = std::floor(PlatformKit::unixSeconds(PlatformKit::now()));
    StateMirror::publish("dorvale", state);
    const double after = PlatformKit::unixSeconds(PlatformKit::now());

    // Folder and lock file come into being on the first write.
    struct stat lockInfo {};
    // Fatal on failure, because the mode check below would otherwise look at a zeroed struct. The
    // mask 0777 drops the file type bits and leaves the permissions, which must allow the owner
    // alone.
    ASSERT_EQ(::stat((mirrorFile("dorvale") + ".lock").c_str(), &lockInfo), 0);
    EXPECT_EQ(lockInfo.st_mode & 0777, 0600U);

    const std::string text = contents("dorvale").value_or("");
    // Pins the text form that a parsed comparison can't see: a space on both sides of the colon,
    // and slashes written as \/.
    EXPECT_NE(text.find(R"("url" : "https:\/\/varn.example\/a")"), std::string::npos) << text;
    EXPECT_LT(text.find("\"app\""), text.find("\"state\""));
    EXPECT_LT(text.find("\"state\""), text.find("\"updatedAt\""));
    EXPECT_LT(text.find("\"alpha\""), text.find("\"list\""));
    EXPECT_LT(text.find("\"list\""), text.find("\"zeta\""));

    const StateMirrorEnvelope envelope = StateMirror::read("dorvale");
    EXPECT_EQ(envelope.app, "dorvale");
    // nlohmann::json keeps object keys sorted, so converting both sides removes the difference
    // between the insertion order of the state and the sorted order of the file.
    EXPECT_EQ(nlohmann::json(envelope.state), nlohmann::json(state));  // member order aside
    EXPECT_EQ(envelope.state["alpha"]["when"].get<double>(), 86400.25);
    EXPECT_EQ(StateMirror::decodeDate(envelope.state["alpha"]["when"]), when);
    EXPECT_TRUE(std::regex_match(envelope.updatedAt, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)"))) << envelope.updatedAt;
    const auto updatedAt = PlatformKit::parseISO8601(envelope.updatedAt);
    // Must hold before the optional is dereferenced in the two range checks.
    ASSERT_TRUE(updatedAt.has_value());
    EXPECT_GE(PlatformKit::unixSeconds(*updatedAt), before);
    EXPECT_LE(PlatformKit::unixSeconds(*updatedAt), after);
}

TEST_F(StateMirrorTest, FailedPublishLeavesThePreviousFileAndSaysNothing)
{
    StateMirror::publish("dorvale", object({{"ok", true}}));
    const auto previous = contents("dorvale");
    ASSERT_TRUE(previous.has_value());

    ::testing::internal::CaptureStderr();
    // JSON has no way to write NaN or infinity. The publish functions report this neither by an
    // exception nor on stderr, so a caller can't learn of the failure from them.
    StateMirror::publish("dorvale", object({{"ratio", std::nan("")}}));
    StateMirror::publishJSONObject("dorvale", object({{"nested", JsonValue::array({std::numeric_limits<double>::infinity()})}}));
    // This one is valid JSON, but publishJSONObject takes only an object at the top level.
    StateMirror::publishJSONObject("dorvale", JsonValue::array({1, 2}));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // Compares the bytes, so even a rewrite with the same state and a new updatedAt would be
    // noticed.
    EXPECT_EQ(contents("dorvale"), previous);

    // A valid publish must still get through after the three refused ones.
    StateMirror::publishJSONObject("dorvale", object({{"ok", false}}));
    EXPECT_EQ(StateMirror::read("dorvale").state, object({{"ok", false}}));
}

TEST_F(StateMirrorTest, ClearRemovesTheFileAndKeepsTheLock)
{
    // Clearing a name that has no file is not an error, and it still creates the lock file. The
    // lock file has to outlive the mirror file: if it were deleted, a process waiting on the old
    // one and a newcomer creating another could both believe they hold the lock.
    StateMirror::clear("never");
    EXPECT_FALSE(std::filesystem::exists(mirrorFile("never")));
    EXPECT_TRUE(std::filesystem::exists(mirrorFile("never") + ".lock"));

    StateMirror::publish("dorvale", object({{"a", 1}}));
    StateMirror::clear("dorvale");
    EXPECT_FALSE(std::filesystem::exists(mirrorFile("dorvale")));
    EXPECT_TRUE(std::filesystem::exists(mirrorFile("dorvale") + ".lock"));
}

TEST_F(StateMirrorTest, ReadDecodesTheEnvelopeOrSaysWhyNot)
{
    // An absent file means that nothing is on disk, which differs from an empty string, which
    // writes a file of zero bytes. An absent error means that the read must succeed.
    struct Case {
        std::string name;
        std::optional<std::string> file;
        std::optional<StateMirrorReadError::Kind> error;
    };
    // Only a file that does not exist is "missing"; an empty one is "malformed". Unknown members
    // are ignored, but app, updatedAt and state must be present, and updatedAt must be a string.
    const std::vector<Case> cases = {
        {"never published", std::nullopt, StateMirrorReadError::Kind::missing},
        {"extra members", R"({"app":"x","updatedAt":"t","state":{"k":[1]},"extra":true})", std::nullopt},
        {"numeric updatedAt", R"({"app":"x","updatedAt":5,"state":{}})", StateMirrorReadError::Kind::malformed},
        {"no state", R"({"app":"x","updatedAt":"t"})", StateMirrorReadError::Kind::malformed},
        {"no app", R"({"updatedAt":"t","state":{}})", StateMirrorReadError::Kind::malformed},
        {"top-level array", R"([{"app":"x"}])", StateMirrorReadError::Kind::malformed},
        {"not JSON", "{\"app\":", StateMirrorReadError::Kind::malformed},
        {"empty file", "", StateMirrorReadError::Kind::malformed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing a file that isn't there is no error, so this also works for the first case.
        std::filesystem::remove(mirrorFile("dorvale"));
        if (c.file) {
            writeRaw("dorvale", *c.file);
        }
        try {
            const StateMirrorEnvelope envelope = StateMirror::read("dorvale");
            // Reached without failure only by the "extra members" case, which is why the expected
            // envelope below can be written out as a constant.
            EXPECT_FALSE(c.error.has_value());
            // The extra parentheses keep the preprocessor from splitting the braced initialiser at
            // its commas into more macro arguments.
            EXPECT_EQ(envelope, (StateMirrorEnvelope{"x", "t", object({{"k", JsonValue::array({1})}})}));
        } catch (const StateMirrorReadError& error) {
            ASSERT_TRUE(c.error.has_value()) << error.what();
            EXPECT_EQ(error.kind(), *c.error);
            if (error.kind() == StateMirrorReadError::Kind::missing) {
                // Equality with an error built from the path shows that a missing-file error also
                // tells which file was looked for.
                EXPECT_EQ(error, StateMirrorReadError::missing(mirrorFile("dorvale")));
            }
        }
    }
    EXPECT_THROW((void)StateMirror::readAt(m_home.file("elsewhere.json")), StateMirrorReadError);
}

TEST_F(StateMirrorTest, MutateReadsCallsTheBodyAndWritesUnderOneLock)
{
    const std::string wellFormed = R"({"app":"old","updatedAt":"t","state":{"n":1}})";
    // With written, the body runs and its result is stored. With readFails, the body must not run.
    // With bodyFails, it runs and throws. The last two must leave the file's bytes as they were.
    enum class Outcome { written, readFails, bodyFails };
    struct Case {
        std::string name;
        std::optional<std::string> file;
        Recovery recovery;
        std::optional<JsonValue> expectedCurrent;
        Outcome outcome;
    };
    // The body gets no current state in two situations: there is no file, or the file is malformed
    // and the recovery is replaceMalformed. It can't tell them apart. Under fail, a malformed file
    // ends the call before the body.
    const std::vector<Case> cases = {
        {"no file", std::nullopt, Recovery::fail, std::nullopt, Outcome::written},
        {"current state handed over", wellFormed, Recovery::fail, object({{"n", 1}}), Outcome::written},
        {"not JSON under fail", "garbage", Recovery::fail, std::nullopt, Outcome::readFails},
        {"not JSON replaced", "garbage", Recovery::replaceMalformed, std::nullopt, Outcome::written},
        {"wrong shape under fail", R"({"app":1})", Recovery::fail, std::nullopt, Outcome::readFails},
        {"wrong shape replaced", R"({"app":1})", Recovery::replaceMalformed, std::nullopt, Outcome::written},
        {"body fails", wellFormed, Recovery::fail, object({{"n", 1}}), Outcome::bodyFails},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(mirrorFile("dorvale"));
        if (c.file) {
            writeRaw("dorvale", *c.file);
        }
        // Absent when the case has no file, so comparing with it later also covers "still no
        // file".
        const auto before = contents("dorvale");
        bool called = false;
        const auto body = [&](std::optional<JsonValue> current) {
            called = true;
            EXPECT_EQ(current, c.expectedCurrent);
            if (c.outcome == Outcome::bodyFails) {
                throw BodyFailure();
            }
            // Without a current state the count starts at 0 and the result is {"n":1}; the
            // well-formed file holds 1 and leads to {"n":2}.
            const long long n = current ? (*current)["n"].get<long long>() : 0;
            return object({{"n", n + 1}});
        };
        switch (c.outcome) {
        case Outcome::written: {
            const JsonValue next = StateMirror::mutate("dorvale", c.recovery, body);
            EXPECT_TRUE(called);
            const StateMirrorEnvelope envelope = StateMirror::read("dorvale");
            EXPECT_EQ(envelope.state, next);
            // The seeded file says "old", so a write must set app from the name passed in and not
            // carry the stored one over.
            EXPECT_EQ(envelope.app, "dorvale");
            break;
        }
        case Outcome::readFails: {
            const auto error = readErrorOf([&] { return StateMirror::mutate("dorvale", c.recovery, body); });
            // An absent optional never equals a kind, so a call that throws nothing fails here
            // without a dereference.
            EXPECT_EQ(error ? std::optional(error->kind()) : std::nullopt, StateMirrorReadError::Kind::malformed);
            EXPECT_FALSE(called);
            EXPECT_EQ(contents("dorvale"), before);
            break;
        }
        case Outcome::bodyFails:
            // The exception leaves mutate with its own type, and since the body runs before the
            // write, the file stays as it was.
            EXPECT_THROW((void)StateMirror::mutate("dorvale", c.recovery, body), BodyFailure);
            EXPECT_EQ(contents("dorvale"), before);
            break;
        }
    }
}

TEST_F(StateMirrorTest, MutateRefusesAStateJsonCannotCarry)
{
    StateMirror::publish("dorvale", object({{"n", 1}}));
    const auto before = contents("dorvale");
    // Unlike publish, mutate reports a state that can't be written: it throws, and the earlier
    // file survives.
    EXPECT_THROW((void)StateMirror::mutate("dorvale", Recovery::fail, [](auto) { return object({{"n", std::nan("")}}); }),
                 StateMirrorReadError);
    EXPECT_EQ(contents("dorvale"), before);

    // The folder "other" has not been created by this test, so mutateAt has to make it. The app
    // name is passed separately because it isn't taken from the path.
    const std::string explicitFile = m_home.file("other/place.json");
    const JsonValue written = StateMirror::mutateAt(explicitFile, "named", Recovery::fail, [](auto current) {
        EXPECT_FALSE(current.has_value());
        // A plain string is accepted, as mutate does not require the state to be an object;
        // mutateJSONObject does.
        return JsonValue("plain");
    });
    const StateMirrorEnvelope envelope = StateMirror::readAt(explicitFile);
    EXPECT_EQ(envelope.app, "named");
    EXPECT_EQ(envelope.state, written);
}

TEST_F(StateMirrorTest, MutateJSONObjectRecoversOrFailsByItsRules)
{
    // Splices raw JSON text in as the state, so a case can hold a state that publishJSONObject
    // would refuse to write.
    const auto withState = [](const std::string& state) {
        return R"({"app":"x","updatedAt":"t","state":)" + state + "}";
    };
    enum class Outcome { written, unchanged, fails };
    struct Case {
        std::string name;
        std::optional<std::string> file;
        Recovery recovery;
        std::optional<JsonValue> bodyResult;
        std::optional<JsonValue> expectedCurrent;
        Outcome outcome;
        // Set where the text parses but the envelope or its state has the wrong shape; the error's
        // detail must then be exactly the file path. For the other failures the detail is not
        // checked.
        bool failureNamesThePath = false;
    };
    const JsonValue next = object({{"b", 2}});
    // An absent body result means "write nothing". A state that is an array or null is as
    // malformed here as text that isn't JSON, so fail refuses it, and replaceMalformed, tried with
    // the array, hands the body no current state. The last case has a good file but a body that
    // returns an array, which is refused as malformed too.
    const std::vector<Case> cases = {
        {"no file, nothing to write", std::nullopt, Recovery::fail, std::nullopt, std::nullopt, Outcome::unchanged},
        {"no file, new state", std::nullopt, Recovery::fail, next, std::nullopt, Outcome::written},
        {"state object handed over", withState(R"({"a":1})"), Recovery::fail, next, object({{"a", 1}}), Outcome::written},
        {"existing file, nothing to write", withState(R"({"a":1})"), Recovery::fail, std::nullopt, object({{"a", 1}}), Outcome::unchanged},
        {"state array under fail", withState("[1]"), Recovery::fail, next, std::nullopt, Outcome::fails, true},
        {"state null under fail", withState("null"), Recovery::fail, next, std::nullopt, Outcome::fails, true},
        {"no state under fail", R"({"app":"x"})", Recovery::fail, next, std::nullopt, Outcome::fails, true},
        {"top-level array under fail", "[]", Recovery::fail, next, std::nullopt, Outcome::fails, true},
        {"not JSON under fail", "garbage", Recovery::fail, next, std::nullopt, Outcome::fails},
        {"state array replaced", withState("[1]"), Recovery::replaceMalformed, next, std::nullopt, Outcome::written},
        {"not JSON replaced", "garbage", Recovery::replaceMalformed, next, std::nullopt, Outcome::written},
        {"body result not an object", withState(R"({"a":1})"), Recovery::fail, JsonValue::array({1}), object({{"a", 1}}), Outcome::fails},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(mirrorFile("dorvale"));
        if (c.file) {
            writeRaw("dorvale", *c.file);
        }
        const auto before = contents("dorvale");
        const auto body = [&](std::optional<JsonValue> current) {
            EXPECT_EQ(current, c.expectedCurrent);
            return c.bodyResult;
        };
        switch (c.outcome) {
        case Outcome::written:
            EXPECT_EQ(StateMirror::mutateJSONObject("dorvale", c.recovery, body), c.bodyResult);
            EXPECT_EQ(StateMirror::read("dorvale").state, *c.bodyResult);
            break;
        case Outcome::unchanged:
            EXPECT_EQ(StateMirror::mutateJSONObject("dorvale", c.recovery, body), std::nullopt);
            EXPECT_EQ(contents("dorvale"), before);
            // The lock is taken even when the body decides to write nothing, because reading the
            // current state and deciding belong to the same locked step.
            EXPECT_TRUE(std::filesystem::exists(mirrorFile("dorvale") + ".lock"));
            break;
        case Outcome::fails: {
            const auto error = readErrorOf([&] { return StateMirror::mutateJSONObject("dorvale", c.recovery, body); });
            EXPECT_EQ(error ? std::optional(error->kind()) : std::nullopt, StateMirrorReadError::Kind::malformed);
            if (error && c.failureNamesThePath) {
                EXPECT_EQ(error->detail(), mirrorFile("dorvale"));
            }
            EXPECT_EQ(contents("dorvale"), before);
            break;
        }
        }
    }
}

// The merge is shallow. {"a":{"y":2},"b":3} overlaid with {"a":{"x":1}} gives {"a":{"x":1},"b":3}:
// "b" stays, but "y" is gone because "a" is replaced as a whole. Without a file, or with a
// malformed one under replaceMalformed, the overlay alone becomes the state.
TEST_F(StateMirrorTest, OverlayReplacesTopLevelMembersWhole)
{
    EXPECT_EQ(StateMirror::publishOverlay("fresh", Recovery::fail, object({{"a", 1}})), object({{"a", 1}}));
    EXPECT_EQ(StateMirror::read("fresh").state, object({{"a", 1}}));

    StateMirror::publishJSONObject("dorvale", object({{"a", object({{"y", 2}})}, {"b", 3}}));
    const JsonValue merged = StateMirror::publishOverlay("dorvale", Recovery::fail, object({{"a", object({{"x", 1}})}}));
    EXPECT_EQ(merged, object({{"a", object({{"x", 1}})}, {"b", 3}}));
    EXPECT_EQ(StateMirror::read("dorvale").state, merged);

    writeRaw("broken", "garbage");
    EXPECT_THROW((void)StateMirror::publishOverlay("broken", Recovery::fail, object({{"a", 1}})), StateMirrorReadError);
    EXPECT_EQ(StateMirror::publishOverlay("broken", Recovery::replaceMalformed, object({{"a", 1}})), object({{"a", 1}}));
}

// Absent and empty both mean "ok". The text is not trimmed, so a single space already counts as an
// error.
TEST(StateMirrorHealthTest, StatusIsErrorOnlyForANonEmptyLastError)
{
    EXPECT_EQ(StateMirrorHealth::status(std::nullopt), "ok");
    EXPECT_EQ(StateMirrorHealth::status(""), "ok");
    EXPECT_EQ(StateMirrorHealth::status(" "), "error");
    EXPECT_EQ(StateMirrorHealth::status("disk full"), "error");
    EXPECT_EQ(StateMirrorHealth::lastErrorKey, "lastError");
}

TEST_F(StateMirrorTest, ConcurrentWritersLeaveOneValidFileAndLoseNoUpdate)
{
    constexpr int rounds = 25;
    // Each writer publishes its own states and increments a shared counter.
    const auto work = [](int writer) {
        // The 2048 bytes of padding make the file longer, which gives a reader more chance to meet
        // a half-written one if writes were not atomic.
        for (int i = 0; i < rounds; ++i) {
            StateMirror::publish("race", object({{"writer", writer}, {"round", i}, {"padding", std::string(2048, 'p')}}));
            (void)StateMirror::mutate("count", Recovery::fail, [](std::optional<JsonValue> current) {
                // Reading and adding happen inside one mutate call. Were the lock released between
                // them, two writers could both read 7 and both write 8, and the final count would
                // fall short.
                return object({{"n", current ? (*current)["n"].get<long long>() + 1 : 1}});
            });
        }
    };

    std::vector<pid_t> children;
    // The processes are forked before any writer thread starts, because a child inherits only the
    // thread that called fork, and a mutex held by another thread would stay locked in it for
    // good.
    for (int writer = 0; writer < 2; ++writer) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child has to end through _exit on both paths. Returning or letting an exception out
        // would run the rest of the test program a second time in the child.
        if (child == 0) {
            try {
                work(writer);
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        children.push_back(child);
    }
    std::vector<std::thread> threads;
    for (int writer = 2; writer < 4; ++writer) {
        threads.emplace_back(work, writer);
    }

    int reads = 0;
    // The value -1 marks a child that has not been collected yet.
    std::vector<int> exitStatuses(children.size(), -1);
    for (bool running = true; running;) {
        // The first publish may not have happened yet, and a read would then throw for a missing
        // file.
        if (PlatformKit::fileExists(mirrorFile("race"))) {
            const StateMirrorEnvelope envelope = StateMirror::read("race");  // throws on a torn file
            EXPECT_EQ(envelope.app, "race");
            ++reads;
        }
        running = false;
        for (std::size_t i = 0; i < children.size(); ++i) {
            // With WNOHANG, waitpid returns 0 while the child is still running. The marker is then
            // restored, whatever the call left in the status, so that the child is asked again in
            // the next pass.
            if (exitStatuses[i] == -1 && ::waitpid(children[i], &exitStatuses[i], WNOHANG) == 0) {
                exitStatuses[i] = -1;
                running = true;
            }
        }
    }
    // The loop above waits for the processes alone. The threads may still be writing, so they must
    // finish before the final state is read.
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const int status : exitStatuses) {
        // A child killed by a signal has no exit code, so WIFEXITED is checked first.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    EXPECT_GT(reads, 0);
    const JsonValue last = StateMirror::read("race").state;
    // Whichever writer published last was in its own last round, so the round is 24 even though
    // the writer is not predictable.
    EXPECT_EQ(last["round"], rounds - 1);
    // Four writers with 25 increments each must give exactly 100; a lost update would leave less.
    EXPECT_EQ(StateMirror::read("count").state["n"], 4 * rounds);
}
