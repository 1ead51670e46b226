#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace DorvaleCLI {

/// How a command ends other than by returning: thrown by a handler and turned into the
/// error line, the usage text and the exit status at the top of the tool, the one place
/// that ends the process.
class CommandExit : public std::runtime_error {
public:
    enum class Kind {
        usage,    ///< "error: <what>" on standard error, the usage text, status 64
        refused,  ///< "error: <what>", status 64, no usage text
        failure,  ///< "error: <what>", status 1
        status,   ///< no line; the status as given (a finding, a child's own status)
    };

    /// The command line was wrong.
    [[nodiscard]] static CommandExit usage(const std::string& message);
    /// A request refused as a whole, without the usage text.
    [[nodiscard]] static CommandExit refused(const std::string& message);
    /// A service failed; the message is its description.
    [[nodiscard]] static CommandExit failure(const std::string& message);
    /// Ends quietly with the status.
    [[nodiscard]] static CommandExit withStatus(std::int32_t status);

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] std::int32_t status() const { return m_status; }

private:
    CommandExit(Kind kind, std::int32_t status, const std::string& message);

    Kind m_kind;
    std::int32_t m_status;
};

/// Exit statuses of the tool.
inline constexpr std::int32_t exitOK = 0;
inline constexpr std::int32_t exitFailure = 1;
inline constexpr std::int32_t exitUsage = 64;

}  // namespace DorvaleCLI
