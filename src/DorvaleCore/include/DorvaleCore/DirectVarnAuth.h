#pragma once

#include "PlatformKit/URLSession.h"

#include <stdexcept>
#include <stop_token>
#include <string>

/// Turns a buyer's e-mail address and password into a store account token.
namespace DorvaleCore::DirectVarnAuth {

/// The sign-in was refused or failed (what() is the message), or the base URL did not parse.
class AuthError : public std::runtime_error {
public:
    enum class Kind { rejected, invalidEndpoint };

    [[nodiscard]] static AuthError rejected(const std::string& message);
    [[nodiscard]] static AuthError invalidEndpoint();

    [[nodiscard]] Kind kind() const { return m_kind; }
    /// The message of `rejected`; the localized text of `invalidEndpoint`.
    [[nodiscard]] std::string errorDescription() const;

private:
    AuthError(Kind kind, const std::string& message);
    Kind m_kind;
};

/// Tries the store's three sign-in endpoints in order with the trimmed inputs and answers
/// the first token one of them gives. Throws AuthError, or the session's URLError for a
/// transport failure (which stops at once; plain http to another machine is refused
/// before the password is sent). Bounded like the store's data operations: all three
/// requests together end within VarnCoreKit::VarnAPIClient::dataDeadline (in the
/// session's seconds) with URLError::timedOut, and an answer past
/// DeviceSignInKit::signInAnswerMaximumBytes ends with URLError::dataLengthExceedsMaximum.
[[nodiscard]] std::string login(const std::string& email, const std::string& password,
                                PlatformKit::URLSession& session = PlatformKit::URLSession::shared(),
                                std::stop_token stop = {});

}  // namespace DorvaleCore::DirectVarnAuth
