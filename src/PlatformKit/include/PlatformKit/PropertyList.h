#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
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
/// readPropertyListText for bytes already read.
[[nodiscard]] std::optional<std::string> propertyListText(const std::string& bytes, const std::string& key);
/// The text of one top-level key of a property-list file (XML or binary), read without
/// converting anything else; absent when the file is missing or no dictionary, or the
/// value is no text. Defined apart from the other readers so that a program can read a
/// setting without loading the date library.
[[nodiscard]] std::optional<std::string> readPropertyListText(const std::string& path, const std::string& key);
/// Writes atomically; throws FileError, also for a value that holds null (nothing is written then).
void writePropertyList(const std::string& path, const nlohmann::json& value, PropertyListFormat format = PropertyListFormat::xml);

/// Sets one key of the dictionary a property-list file of ours holds (with nullopt: removes
/// it), and leaves every other key exactly as it is, dates and data included; the file
/// keeps its format, a new file gets `newFileFormat`. Takes no lock. Throws FileError when
/// something is there that readOwnRegularFileIfExists refuses (at most `maximumBytes`) or
/// that is not a property-list dictionary (it is then left byte for byte), and when the
/// value cannot be stored (see writePropertyList). Answers whether the file was written
/// (removing a missing key writes nothing).
bool updatePropertyListKey(const std::string& path, const std::string& key, const std::optional<nlohmann::json>& value,
                           PropertyListFormat newFileFormat, std::size_t maximumBytes);

}  // namespace PlatformKit
