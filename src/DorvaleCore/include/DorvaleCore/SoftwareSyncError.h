#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace DorvaleCore {

/// A failure of the software library service. what() is the localized text as it was
/// when the error was made; errorDescription() looks it up again.
class SoftwareSyncError : public std::runtime_error {
public:
    enum class Kind { invalidBaseURL, productNotInLibrary, notInstalled, notSignedIn };

    /// The base URL text, or an installer's own message.
    [[nodiscard]] static SoftwareSyncError invalidBaseURL(std::string text);
    [[nodiscard]] static SoftwareSyncError productNotInLibrary(std::int64_t productId);
    [[nodiscard]] static SoftwareSyncError notInstalled(std::int64_t productId);
    [[nodiscard]] static SoftwareSyncError notSignedIn();

    [[nodiscard]] Kind kind() const { return m_kind; }
    /// The text payload of invalidBaseURL; empty otherwise.
    [[nodiscard]] const std::string& text() const { return m_text; }
    /// The product id of productNotInLibrary and notInstalled; 0 otherwise.
    [[nodiscard]] std::int64_t productId() const { return m_productId; }

    [[nodiscard]] std::string errorDescription() const;

private:
    SoftwareSyncError(Kind kind, std::string text, std::int64_t productId);
    [[nodiscard]] static std::string describe(Kind kind, const std::string& text, std::int64_t productId);

    Kind m_kind;
    std::string m_text;
    std::int64_t m_productId;
};

}  // namespace DorvaleCore
