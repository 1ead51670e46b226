#pragma once

#include "TempHome.h"

#include "PlatformKit/Environment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace DorvaleCLITest {

/// One run of the built tool.
struct ToolRun {
    std::int32_t status = -1;
    std::string out{};
    std::string err{};
};

/// A case of a table: arguments → exact standard output and error and the status.
struct ToolCase {
    std::vector<std::string> arguments;
    std::string out;
    std::string err;
    std::int32_t status;
};

/// The usage text as the tool prints it, without the closing line.
[[nodiscard]] std::string usageText();
/// The developer section (begins with an empty line).
[[nodiscard]] std::string developerSection();
/// The English "main.print" line with its line break.
[[nodiscard]] std::string englishNote();
/// The Korean one.
[[nodiscard]] std::string koreanNote();
/// What help and a misuse print on standard output: the usage text and the English line.
[[nodiscard]] std::string usageOutput();
[[nodiscard]] std::string helpBanner();

/// Runs the built `dorvale` as a real process in a temporary home: HOME, TMPDIR and the
/// state variables point into it, the developer switch and the store address are unset,
/// the language is English, and the session bus is one that does not exist, so no test reaches
/// the user's keyring.
class ToolTest : public ::testing::Test {
protected:
    ToolTest();

    ToolRun run(const std::vector<std::string>& arguments) const;
    /// Sets one variable of `env`. Out of line: g++ 12 at -O2 takes a literal assigned to
    /// a new map entry for an overlapping copy (-Wrestrict) where a constructor inlines it.
    void setEnv(const std::string& name, const std::string& value);
    /// Has the tool's next runs load `library` first (LD_PRELOAD), ahead of the sanitizer's
    /// runtime, which is then told not to refuse that.
    void preload(const std::string& library);
    void expectCases(const std::vector<ToolCase>& cases) const;
    [[nodiscard]] static std::string joined(const std::vector<std::string>& arguments);

    TestSupport::TempHome home;
    PlatformKit::EnvironmentMap env;
    /// The program that run() starts: the built tool unless a test moves it.
    std::string executable = DORVALE_CLI_PATH;
};

}  // namespace DorvaleCLITest
