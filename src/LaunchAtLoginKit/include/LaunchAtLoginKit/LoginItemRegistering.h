#pragma once

#include <stdexcept>

namespace LaunchAtLoginKit {

/// A login item whose registration failed; what() says why.
class LoginItemError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The system's registration of a program to be started when the user logs in.
class LoginItemRegistering {
public:
    virtual ~LoginItemRegistering() = default;

    /// True when the item is active now.
    [[nodiscard]] virtual bool isRegistered() const = 0;
    /// Throws (LoginItemError, PlatformKit::FileError) when the system refuses.
    virtual void registerItem() = 0;
    /// Throws (LoginItemError, PlatformKit::FileError) when the system refuses.
    virtual void unregisterItem() = 0;
};

}  // namespace LaunchAtLoginKit
