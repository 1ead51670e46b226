#pragma once

#include "PlatformKit/Json.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reading of the hub's records: required keys must be there with the right type,
// optional ones may be absent or null, unknown keys are ignored. Every failure is a
// PlatformKit::JsonDecodeError naming the key.
namespace DorvaleCore::RecordJson {

void requireObject(const nlohmann::json& json, std::string_view what);
[[noreturn]] void fail(std::string_view key, std::string_view problem);

[[nodiscard]] std::string requiredString(const nlohmann::json& object, std::string_view key);
[[nodiscard]] std::optional<std::string> optionalString(const nlohmann::json& object, std::string_view key);
[[nodiscard]] bool requiredBool(const nlohmann::json& object, std::string_view key);
[[nodiscard]] long long requiredInt(const nlohmann::json& object, std::string_view key);
[[nodiscard]] std::optional<long long> optionalInt(const nlohmann::json& object, std::string_view key);
/// A required array of texts.
[[nodiscard]] std::vector<std::string> requiredStrings(const nlohmann::json& object, std::string_view key);
/// The member itself; absent or null throws.
[[nodiscard]] const nlohmann::json& required(const nlohmann::json& object, std::string_view key);

}  // namespace DorvaleCore::RecordJson
