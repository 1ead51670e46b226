#pragma once

#include <stdexcept>
#include <string>

namespace StateMirrorKit {

/// A state mirror file that is not there, or not in the expected form (also a state that
/// cannot be written). Two errors are equal when kind and detail are equal.
class StateMirrorReadError : public std::runtime_error {
public:
    enum class Kind { missing, malformed };

    /// No state mirror file exists at `path`.
    [[nodiscard]] static StateMirrorReadError missing(std::string path);
    /// The file, or the state to be written, is not in the expected form.
    [[nodiscard]] static StateMirrorReadError malformed(std::string message);

    [[nodiscard]] Kind kind() const { return m_kind; }
    /// The file's path for `missing`, the message for `malformed`.
    [[nodiscard]] const std::string& detail() const { return m_detail; }

    [[nodiscard]] bool operator==(const StateMirrorReadError& other) const
    {
        return m_kind == other.m_kind && m_detail == other.m_detail;
    }

private:
    StateMirrorReadError(Kind kind, std::string detail, const std::string& text);

    Kind m_kind;
    std::string m_detail;
};

}  // namespace StateMirrorKit
