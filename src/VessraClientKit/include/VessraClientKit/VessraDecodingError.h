#pragma once

#include "PlatformKit/JsonDecodeError.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace VessraClientKit {

/// Why the helper's JSON did not decode into the expected records. Carries the coding
/// path so a diagnosis can name the offending key without quoting any value.
class VessraDecodingError : public std::runtime_error {
public:
    enum class Kind {
        keyNotFound,    ///< a required key is absent
        typeMismatch,   ///< a value of another JSON type than expected
        valueNotFound,  ///< null where a value is required
        dataCorrupted,  ///< not JSON, or a value that is not acceptable (e.g. a date)
    };

    /// `codingPath` holds the keys down to the failure ("Index <n>" for list elements);
    /// `subject` is the missing key's name, or the expected type's name.
    VessraDecodingError(Kind kind, std::vector<std::string> codingPath, std::string subject);
    /// The same failure as the decoder reported it, in the helper's terms.
    [[nodiscard]] static VessraDecodingError from(const PlatformKit::JsonDecodeError& error);

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] const std::vector<std::string>& codingPath() const { return m_codingPath; }
    /// The coding path joined with "."; empty at the top level.
    [[nodiscard]] std::string pathText() const;
    /// For keyNotFound the key; for typeMismatch and valueNotFound the expected type
    /// ("String", "Bool", "Array<Any>", "Dictionary<String, Any>").
    [[nodiscard]] const std::string& subject() const { return m_subject; }

private:
    Kind m_kind;
    std::vector<std::string> m_codingPath;
    std::string m_subject;
};

}  // namespace VessraClientKit
