#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace DeviceSignInKit {

/// A failure of the device sign-in; what() is the user's text.
class DeviceAccountError : public std::runtime_error {
public:
    enum class Kind {
        transient,          ///< worth trying again: the store could not be reached, or a sign-in is running
        rejected,           ///< the store refused, or the code expired
        malformedResponse,  ///< the store's answer cannot be used
        storageFailed,      ///< the store signed in, but the token could not be kept
    };

    DeviceAccountError(Kind kind, std::string message);

    /// storageFailed: the store accepted the sign-in, but the token could not be kept in
    /// the keychain (`reason`: the keychain's, when it gave one, after the text). The text
    /// is in the chosen language and tells to start or unlock a keyring.
    [[nodiscard]] static DeviceAccountError tokenNotStored(const std::optional<std::string>& reason);

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] const std::string& message() const { return m_message; }
    [[nodiscard]] bool isTransient() const { return m_kind == Kind::transient; }

    bool operator==(const DeviceAccountError& other) const
    {
        return m_kind == other.m_kind && m_message == other.m_message;
    }

private:
    Kind m_kind;
    std::string m_message;
};

/// The sign-in was cancelled through its stop token between store calls.
class DeviceSignInCancelled : public std::runtime_error {
public:
    DeviceSignInCancelled();
};

}  // namespace DeviceSignInKit
