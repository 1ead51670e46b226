#pragma once

#include <stdexcept>
#include <string>

namespace CommandKit {

/// A child process could not be started. what() is the platform's text for the error
/// (strerror, in the program's locale), e.g. "No such file or directory".
class LaunchError : public std::runtime_error {
public:
    enum class Kind {
        preparation,  ///< pipes or spawn attributes could not be set up
        spawn,        ///< the spawn call itself refused (no child ran)
    };

    explicit LaunchError(int errorNumber, Kind kind = Kind::preparation);

    /// The errno value of the failure.
    [[nodiscard]] int errorNumber() const { return m_errorNumber; }
    [[nodiscard]] Kind kind() const { return m_kind; }

private:
    int m_errorNumber;
    Kind m_kind;
};

}  // namespace CommandKit
