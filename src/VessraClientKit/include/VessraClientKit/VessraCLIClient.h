#pragma once

#include "VessraClientKit/VessraAccessClient.h"
#include "VessraClientKit/VessraDecodingError.h"

#include "CommandKit/CommandRunning.h"

#include "PlatformKit/Environment.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace VessraClientKit {

/// Answers every vault question by running the Vessra helper, `vessra`, once, with a
/// fixed argument list and time-out, and decoding its JSON output. Ids travel as
/// single arguments, never through a shell. Nothing is cached or retried.
class VessraCLIClient final : public VessraAccessClient {
public:
    /// The helper inside the Vessra application bundle.
    static constexpr std::string_view appHelperPath = "/Applications/Vessra.app/Contents/Helpers/vessra";

    /// Without a path the helper is looked up in `environment` (see lookUpHelper); when
    /// nothing is found appHelperPath is kept and every run fails with exit code 127.
    VessraCLIClient(std::optional<std::string> executablePath, CommandKit::CommandRunning& runner,
                    const PlatformKit::EnvironmentMap& environment);

    [[nodiscard]] const std::string& executablePath() const { return m_executablePath; }

    using VessraAccessClient::check;
    using VessraAccessClient::fetch;
    using VessraAccessClient::use;

    /// `tenant list --json`, 10 s.
    [[nodiscard]] std::vector<VessraTenantSummary> tenants() override;
    /// `credential list --tenant all --json`, 10 s.
    [[nodiscard]] std::vector<VessraCard> credentials() override;
    /// `credential check C --agent A --tenant T --json`, 10 s; exit 77 is a denial and
    /// must come with its JSON answer.
    [[nodiscard]] VessraAccessCheck check(const VessraCredentialContext& context) override;
    /// `credential use C --agent A --tenant T -- <command…>`, the caller's time-out.
    /// Only exit 77 (denied) is an error; any other code is the command's result.
    [[nodiscard]] VessraUseResult use(const VessraCredentialContext& context, const std::vector<std::string>& command,
                                      std::optional<double> timeout) override;
    /// `credential fetch C --agent A --tenant T --json`, 15 s.
    [[nodiscard]] VessraSecret fetch(const VessraCredentialContext& context) override;
    /// `agent list --json`, 10 s.
    [[nodiscard]] std::vector<VessraAgentSummary> agents() override;

    /// The helper to run, first hit wins: VESSRA_CLI_PATH when it names an executable
    /// file (taken as is); each of `fixedCandidates` that is executable and does not
    /// resolve to an Oskel stub; then "<folder>/vessra" for each non-empty folder of
    /// PATH, with the same checks. Absent when none fits.
    [[nodiscard]] static std::optional<std::string> lookUpHelper(const PlatformKit::EnvironmentMap& environment,
                                                                 const std::vector<std::string>& fixedCandidates);
    /// appHelperPath and the package manager's "vessra", in this order.
    [[nodiscard]] static std::vector<std::string> defaultHelperCandidates();

    /// True for the placeholder program that the older Oskel application installs
    /// under the helper's name: a path containing "Oskel.app" or ending in "/oskel".
    [[nodiscard]] static bool looksLikeOskelStub(std::string_view resolvedPath);

    /// The message of an invalidResponse for output that did not decode. With
    /// `quoteOutput` false the output is never repeated (it may hold a secret).
    [[nodiscard]] static std::string diagnose(const VessraDecodingError& error, std::string_view output,
                                              bool quoteOutput = true);

private:
    [[nodiscard]] CommandKit::CommandResult run(const std::vector<std::string>& arguments, std::optional<double> timeout);
    template <typename T>
    [[nodiscard]] std::vector<T> list(const std::vector<std::string>& arguments);

    std::string m_executablePath;
    CommandKit::CommandRunning& m_runner;
};

}  // namespace VessraClientKit
