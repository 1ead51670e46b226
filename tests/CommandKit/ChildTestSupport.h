#pragma once

#include "TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

namespace CommandKitTests {

inline const std::string fakeTool = FAKE_TOOL_PATH;

class Stopwatch {
public:
    [[nodiscard]] double seconds() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    }

private:
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

/// A temporary home, and FAKE_TOOL_* variables that steer the fake child for one test.
class ChildProcessFixture : public ::testing::Test {
protected:
    void fake(const std::string& name, const std::optional<std::string>& value) { home.setEnv("FAKE_TOOL_" + name, value); }

    /// How many times the fake child ran since countRuns() was called.
    void countRuns() { fake("COUNT", home.file("runs")); }
    [[nodiscard]] int runs() const;

    /// The child creates a file once it is set up (FAKE_TOOL_READY); waitUntilReady()
    /// blocks until then (false after 60 s: a loaded machine may take long to start
    /// it), so a signal never beats the child's setup.
    void announceReadiness() { fake("READY", home.file("ready")); }
    [[nodiscard]] bool waitUntilReady() const;

    TestSupport::TempHome home;
};

}  // namespace CommandKitTests
