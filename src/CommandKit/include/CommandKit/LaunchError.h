#pragma once

#include <stdexcept>
#include <string>

namespace CommandKit {

/// A child process could not be started. what() is the platform's text for the error
/// (strerror, in the program's locale), e.g. "No such file or directory".
class LaunchError : public std::runtime_error {
public:
    explicit LaunchError(int errorNumber);

    /// The errno value of the failure.
    [[nodiscard]] int errorNumber() const { return m_errorNumber; }

private:
    int m_errorNumber;
};

}  // namespace CommandKit
