#pragma once

#include <optional>
#include <string_view>

/// The shared words for the health of a published state.
namespace StateMirrorKit::StateMirrorHealth {

inline constexpr std::string_view ok = "ok";
inline constexpr std::string_view error = "error";
/// The state key that carries the text of the last error.
inline constexpr std::string_view lastErrorKey = "lastError";

/// "error" when a last-error text is present and not empty, otherwise "ok".
[[nodiscard]] constexpr std::string_view status(std::optional<std::string_view> lastError)
{
    return lastError && !lastError->empty() ? error : ok;
}

}  // namespace StateMirrorKit::StateMirrorHealth
