#pragma once

#include "VessraClientKit/VessraDecodingError.h"

#include "PlatformKit/Dates.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace VessraClientKit {

/// Reads one JSON value at a coding path and reports every failure as a
/// VessraDecodingError with that path, the way the helper's records are decoded:
/// "required" keys must be present and non-null, "defaulted" ones take the default
/// when absent or null, a present value of the wrong type always fails.
class WireReader final {
public:
    explicit WireReader(const nlohmann::json& value, std::vector<std::string> path = {});

    /// Fails unless the value is an object.
    void requireObject() const;
    /// Fails unless the value is an array.
    void requireArray() const;

    [[nodiscard]] std::string requiredString(std::string_view key) const;
    [[nodiscard]] std::string defaultedString(std::string_view key, std::string fallback = {}) const;
    [[nodiscard]] std::optional<std::string> optionalString(std::string_view key) const;
    [[nodiscard]] bool requiredBool(std::string_view key) const;
    [[nodiscard]] bool defaultedBool(std::string_view key, bool fallback) const;
    [[nodiscard]] std::optional<bool> optionalBool(std::string_view key) const;
    [[nodiscard]] std::vector<std::string> defaultedStringList(std::string_view key) const;
    [[nodiscard]] std::optional<PlatformKit::TimePoint> optionalDate(std::string_view key) const;

    /// The member as a reader of its own; absent when the key is absent or null.
    [[nodiscard]] std::optional<WireReader> optionalMember(std::string_view key) const;
    /// The member as a reader; fails when absent or null.
    [[nodiscard]] WireReader requiredMember(std::string_view key) const;

    /// The array's elements, each with "Index <n>" added to the path.
    [[nodiscard]] std::vector<WireReader> elements() const;

    [[nodiscard]] const nlohmann::json& value() const { return *m_value; }
    /// The value as a string; fails for another type or null.
    [[nodiscard]] std::string stringValue() const;

private:
    [[nodiscard]] const nlohmann::json* find(std::string_view key) const;
    [[nodiscard]] std::vector<std::string> pathWith(std::string_view key) const;
    [[noreturn]] void failMissing(std::string_view key) const;
    [[noreturn]] static void failType(std::vector<std::string> path, const nlohmann::json& found, std::string expected);

    const nlohmann::json* m_value;
    std::vector<std::string> m_path;
};

}  // namespace VessraClientKit
