#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace PlatformKit {

/// One step down into a JSON document: a member key or an array index.
using JsonPathStep = std::variant<std::string, std::size_t>;
/// Where a value sits in a document; empty for the top-level value.
using JsonPath = std::vector<JsonPathStep>;

/// The path as text: keys joined with ".", indices as "[n]" ("apps[2].slug").
[[nodiscard]] std::string jsonPathText(const JsonPath& path);

/// Input that is not JSON, or JSON of the wrong shape; what() names the key path.
class JsonDecodeError : public std::runtime_error {
public:
    enum class Kind {
        notJson,    ///< the text does not parse
        missing,    ///< a required key is absent
        null,       ///< null where a value is required
        wrongType,  ///< a value of another JSON type
        invalid,    ///< the right type but not acceptable (a date, a UUID, a record's own rule)
    };

    /// What the decoder wanted where it failed.
    enum class Expected { value, string, integer, number, boolean, array, object, date, uuid };

    /// A failure described in free text (a record's own rule, text that is not JSON).
    explicit JsonDecodeError(const std::string& message, Kind kind = Kind::invalid);
    /// A failure at `path`; `found` says what was there instead (wrongType, invalid).
    JsonDecodeError(Kind kind, JsonPath path, Expected expected, std::string found = {});

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] const JsonPath& path() const { return m_path; }
    [[nodiscard]] Expected expected() const { return m_expected; }

    /// The same failure seen from an enclosing value that sits at `outer`.
    [[nodiscard]] JsonDecodeError within(const JsonPath& outer) const;

private:
    JsonDecodeError(Kind kind, JsonPath path, Expected expected, std::string found, std::string freeText);

    Kind m_kind;
    JsonPath m_path;
    Expected m_expected;
    std::string m_found;
    std::string m_freeText;
};

}  // namespace PlatformKit
