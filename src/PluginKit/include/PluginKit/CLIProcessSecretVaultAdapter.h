#pragma once

#include "PluginKit/CLIProcessPluginAdapter.h"
#include "PluginKit/SecretVaultPlugin.h"

#include <optional>
#include <string>
#include <vector>

namespace PluginKit {

/// A vault tool's command line as a secret-vault plug-in: "get password <key> --json",
/// "set password <key> <value> --json", "delete <key> --json" and "list --json", each run
/// with the current context and a 30-second time-out. The tenant id argument plays no
/// part (the tool learns the tenant from TENANT_ID). The value of set travels on the
/// command line because the vault tool takes it there, so it is visible in the process
/// list while the tool runs; nothing here logs it.
class CLIProcessSecretVaultAdapter final : public SecretVaultPlugin {
public:
    static constexpr double timeoutSeconds = 30;

    CLIProcessSecretVaultAdapter(std::string id, std::string name, std::string version,
                                 std::vector<std::string> actions, std::vector<std::string> dependencies,
                                 std::string executablePath);

    [[nodiscard]] std::string id() const override { return m_adapter.id(); }
    [[nodiscard]] std::string name() const override { return m_adapter.name(); }
    [[nodiscard]] std::string version() const override { return m_adapter.version(); }
    [[nodiscard]] std::vector<std::string> actions() const override { return m_adapter.actions(); }
    [[nodiscard]] std::vector<std::string> dependencies() const override { return m_adapter.dependencies(); }
    [[nodiscard]] const CLIProcessPluginAdapter& adapter() const { return m_adapter; }

    /// The action and arguments handed to the tool unchanged; its result map as it comes.
    PluginValueMap execute(const std::string& action, const std::vector<std::string>& argv) override;

    /// "value" when a string, else the tool's plain-text output, else none.
    [[nodiscard]] std::optional<std::string> getSecret(const std::string& key,
                                                       const std::optional<std::string>& tenantId) override;
    void setSecret(const std::string& key, const std::string& value,
                   const std::optional<std::string>& tenantId) override;
    /// "deleted" when a boolean, else true.
    bool deleteSecret(const std::string& key, const std::optional<std::string>& tenantId) override;
    /// "keys" when a list of strings, else empty.
    [[nodiscard]] std::vector<std::string> listSecrets(const std::optional<std::string>& tenantId) override;

private:
    /// Runs the tool; a failure envelope it prints ("ok" false) throws
    /// PluginError::executionFailed with the tool's message ("unknown" when none).
    PluginValueMap run(const std::string& action, const std::vector<std::string>& argv);

    CLIProcessPluginAdapter m_adapter;
};

}  // namespace PluginKit
