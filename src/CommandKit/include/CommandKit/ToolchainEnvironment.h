#pragma once

#include <map>
#include <string>
#include <string_view>

namespace CommandKit::ToolchainEnvironment {

/// The compiler-override variable of the toolchain the build tool drives. Ours is CMake
/// with a C++ compiler, so this is CXX (CMake reads it to choose the compiler).
inline constexpr std::string_view compilerOverrideVariable = "CXX";

/// The toolchain's umbrella driver. A CXX naming it is a mistake that would make the
/// build try to compile with the build driver, so such a value never reaches a child.
inline constexpr std::string_view driverCommandName = "cmake";

/// The program's own environment at the moment of the call, cleaned by sanitized().
[[nodiscard]] std::map<std::string, std::string> sanitizedCurrent();

/// The environment without the compiler-override variable when its value is unusable;
/// every other entry (and a usable value, untrimmed) is passed on unchanged.
[[nodiscard]] std::map<std::string, std::string> sanitized(std::map<std::string, std::string> environment);

/// True when the value, trimmed of white space and line breaks, is empty or its last
/// path component is exactly driverCommandName.
[[nodiscard]] bool isUnusableTarkoExec(std::string_view value);

}  // namespace CommandKit::ToolchainEnvironment
