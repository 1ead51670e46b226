#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace AppPathsKit {

/// The app database could not be opened or set up; what() is the user's text.
/// Two errors are equal when they are the same kind with the same payload.
class DurableStoreError : public std::runtime_error {
public:
    enum class Kind { openFailed, execFailed };

    /// "sqlite open failed (<code>)"
    [[nodiscard]] static DurableStoreError openFailed(int sqliteCode);
    /// The statement's error message itself.
    [[nodiscard]] static DurableStoreError execFailed(std::string message);

    [[nodiscard]] Kind kind() const { return m_kind; }
    /// The SQLite result code of a failed open.
    [[nodiscard]] std::optional<int> sqliteCode() const { return m_code; }

    [[nodiscard]] bool operator==(const DurableStoreError& other) const
    {
        return m_kind == other.m_kind && m_code == other.m_code && std::string_view(what()) == other.what();
    }

private:
    DurableStoreError(Kind kind, std::optional<int> code, const std::string& text);

    Kind m_kind;
    std::optional<int> m_code;
};

}  // namespace AppPathsKit
