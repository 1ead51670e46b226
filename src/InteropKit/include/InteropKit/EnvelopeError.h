#pragma once

#include <stdexcept>
#include <string>

namespace InteropKit {

/// Reading a result envelope failed: the tool reported a failure, or the text does not
/// have the envelope's shape. what() is the user's text.
class EnvelopeError : public std::runtime_error {
public:
    enum class Kind { remote, malformed };

    /// The tool answered `ok` false; what() is its message.
    [[nodiscard]] static EnvelopeError remote(std::string message);
    /// Not an envelope; what() is "malformed interop envelope".
    [[nodiscard]] static EnvelopeError malformed();

    [[nodiscard]] Kind kind() const { return m_kind; }
    /// The remote message; empty for `malformed`.
    [[nodiscard]] const std::string& message() const { return m_message; }

    bool operator==(const EnvelopeError& other) const
    {
        return m_kind == other.m_kind && m_message == other.m_message;
    }

private:
    EnvelopeError(Kind kind, std::string message, const std::string& description);

    Kind m_kind;
    std::string m_message;
};

}  // namespace InteropKit
