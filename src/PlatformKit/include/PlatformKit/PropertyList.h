#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace PlatformKit {

enum class PropertyListFormat { xml, binary };

/// Property lists are handled as JSON values: dict → object, array → array,
/// string → string, integer → integer, real → number, boolean → boolean,
/// date → ISO-8601 text, data → base64 text.
/// Reads an XML or binary property list; absent when missing or not a property list.
[[nodiscard]] std::optional<nlohmann::json> readPropertyList(const std::string& path);
/// Parses property-list bytes (XML or binary); absent when they are not a property list.
[[nodiscard]] std::optional<nlohmann::json> parsePropertyList(const std::string& bytes);
/// Writes atomically; throws FileError, also for a value that holds null (nothing is written then).
void writePropertyList(const std::string& path, const nlohmann::json& value, PropertyListFormat format = PropertyListFormat::xml);

}  // namespace PlatformKit
