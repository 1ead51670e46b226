#pragma once

#include <optional>
#include <string>

namespace VessraClientKit {

class VessraAccessClient;

/// Which agent and tenant a vault request should name. Never fails: a vault that
/// cannot be reached falls back.
namespace VessraIdentity {

/// The path that identifies the running program to the vault: its first argument
/// when that is an absolute path, else the executable's real path (a relative or bare
/// first argument would never match a registered agent).
[[nodiscard]] std::string defaultExecutablePath(const std::optional<std::string>& firstArgument);
/// The same for this process, whose first argument is read from the system (none when
/// it is unknown or empty).
[[nodiscard]] std::string defaultExecutablePath();

/// The explicit id trimmed when not blank; else the agent registered for the
/// executable path; else the fallback unchanged.
[[nodiscard]] std::string resolve(const std::optional<std::string>& explicitAgentID, const std::string& fallback,
                                  VessraAccessClient& client, const std::string& executablePath);
/// resolve() with this process's defaultExecutablePath().
[[nodiscard]] std::string resolve(const std::optional<std::string>& explicitAgentID, const std::string& fallback,
                                  VessraAccessClient& client);

/// The explicit tenant trimmed when not blank; else the card's owner tenant as the
/// vault reports it; else the fallback unchanged.
[[nodiscard]] std::string resolveTenant(const std::optional<std::string>& explicitTenantID,
                                        const std::string& credentialID, const std::string& fallback,
                                        VessraAccessClient& client);

}  // namespace VessraIdentity

}  // namespace VessraClientKit
