#pragma once

#include <stdexcept>
#include <string>

namespace InteropKit {

/// A failed exchange reading. what() is the fixed Korean text for the kind and payload.
class AppCLIExchangeError : public std::runtime_error {
public:
    enum class Kind { remote, missingRows, undecodableRows, unknownID, legacyAmount, noJSON };

    /// The tool's own failure message, unchanged.
    [[nodiscard]] static AppCLIExchangeError remote(std::string message);
    /// "<keys joined by /> 행이 없다"
    [[nodiscard]] static AppCLIExchangeError missingRows(std::string keys);
    /// "<list name> 행을 읽지 못했다"
    [[nodiscard]] static AppCLIExchangeError undecodableRows(std::string listName);
    /// "모르는 교환 id: <id>"
    [[nodiscard]] static AppCLIExchangeError unknownID(std::string id);
    /// "호환 금액 키는 <cutoff> 까지만 받는다"
    [[nodiscard]] static AppCLIExchangeError legacyAmount(std::string cutoff);
    /// "JSON 이 없다"
    [[nodiscard]] static AppCLIExchangeError noJSON();

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] const std::string& payload() const { return m_payload; }
    bool operator==(const AppCLIExchangeError& other) const
    {
        return m_kind == other.m_kind && m_payload == other.m_payload;
    }

private:
    AppCLIExchangeError(Kind kind, std::string payload, const std::string& description);

    Kind m_kind;
    std::string m_payload;
};

}  // namespace InteropKit
