#pragma once

#include <string_view>
#include <vector>

/// The tool's usage text, its help banner and the developer section.
namespace DorvaleCLI::Usage {

/// The tool's version tag, the hub's phase.
inline constexpr std::string_view versionTag = "hub-ia-v1";

[[nodiscard]] const std::vector<std::string_view>& helpBanner();
[[nodiscard]] const std::vector<std::string_view>& usageText();
/// Begins with an empty line.
[[nodiscard]] const std::vector<std::string_view>& developerSection();

/// VARN_DEV of the process environment, read on every call.
[[nodiscard]] bool developerToolsEnabled();

/// The usage text on standard output, then the developer section when the developer
/// switch is on, else the localized line of "main.print".
void printUsage();

}  // namespace DorvaleCLI::Usage
