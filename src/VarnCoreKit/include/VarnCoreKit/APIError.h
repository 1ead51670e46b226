#pragma once

#include <stdexcept>
#include <string>

namespace VarnCoreKit {

/// An HTTP failure of the store API. what() is the localized description, chosen by
/// status, with the start of the body (at most 200 characters) after it.
class APIError : public std::runtime_error {
public:
    /// `status`: the HTTP status; -1 when the answer was not HTTP; 504 for a client-side
    /// time-out. `body`: the body as UTF-8 text, or the client's own text.
    APIError(int status, std::string body);

    [[nodiscard]] int status() const { return m_status; }
    [[nodiscard]] const std::string& body() const { return m_body; }

    /// The description in the current language (what() holds it as it was at construction).
    [[nodiscard]] std::string errorDescription() const;

    /// The body trimmed, cut to 200 user-perceived characters plus "…" when longer.
    [[nodiscard]] static std::string shortenedBody(const std::string& body);

private:
    int m_status;
    std::string m_body{};
};

}  // namespace VarnCoreKit
