#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace VessraClientKit {

/// The failure of every vault client operation; what() is the user's Korean text.
class VessraClientError : public std::runtime_error {
public:
    enum class Kind { commandFailed, invalidResponse };

    /// "Vessra CLI 실패(<code>): <message>"
    [[nodiscard]] static VessraClientError commandFailed(std::int32_t exitCode, std::string message);
    /// "Vessra 응답을 읽을 수 없습니다: <message>"
    [[nodiscard]] static VessraClientError invalidResponse(std::string message);

    [[nodiscard]] Kind kind() const { return m_kind; }
    /// The helper's exit code; 0 for invalidResponse.
    [[nodiscard]] std::int32_t exitCode() const { return m_exitCode; }
    [[nodiscard]] const std::string& message() const { return m_message; }

    bool operator==(const VessraClientError& other) const
    {
        return m_kind == other.m_kind && m_exitCode == other.m_exitCode && m_message == other.m_message;
    }

private:
    VessraClientError(Kind kind, std::int32_t exitCode, std::string message, const std::string& description);

    Kind m_kind;
    std::int32_t m_exitCode;
    std::string m_message;
};

}  // namespace VessraClientKit
