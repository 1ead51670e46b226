#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace AppPathsKit {

/// A revision-locked settings store could not load or save; what() is the user's text.
/// Two errors are equal when they are the same kind with equal payloads.
class LockedJSONStoreError : public std::runtime_error {
public:
    enum class Kind {
        unreadable,         ///< the file cannot be read or decoded; it was left as it was
        conflict,           ///< another process saved since the caller loaded
        lockFailed,         ///< the lock file could not be opened or locked in time
        revisionExhausted,  ///< the revision is at its largest and cannot be advanced
    };

    /// "설정 파일을 읽을 수 없습니다. 원본을 보존했습니다: <detail>"
    [[nodiscard]] static LockedJSONStoreError unreadable(const std::string& detail);
    /// "다른 프로세스가 설정을 변경했습니다(revision <expected> → <actual>). 다시 불러온 뒤 재시도하세요."
    [[nodiscard]] static LockedJSONStoreError conflict(std::uint64_t expected, std::uint64_t actual);
    /// "설정 파일 잠금을 얻지 못했습니다."
    [[nodiscard]] static LockedJSONStoreError lockFailed();
    [[nodiscard]] static LockedJSONStoreError revisionExhausted();

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] std::uint64_t expected() const { return m_expected; }  ///< conflict only
    [[nodiscard]] std::uint64_t actual() const { return m_actual; }      ///< conflict only

    [[nodiscard]] bool operator==(const LockedJSONStoreError& other) const
    {
        return m_kind == other.m_kind && m_expected == other.m_expected && m_actual == other.m_actual &&
               std::string(what()) == other.what();
    }

private:
    LockedJSONStoreError(Kind kind, const std::string& text, std::uint64_t expected = 0, std::uint64_t actual = 0)
        : std::runtime_error(text), m_kind(kind), m_expected(expected), m_actual(actual) {}

    Kind m_kind;
    std::uint64_t m_expected;
    std::uint64_t m_actual;
};

}  // namespace AppPathsKit
