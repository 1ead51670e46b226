#pragma once

#include "PluginKit/AppPlugin.h"

#include <optional>
#include <string>
#include <vector>

namespace PluginKit {

/// A plug-in that keeps string secrets under string keys. Its default actions are get,
/// set, delete and list, mapped onto the four operations; get never answers the secret.
class SecretVaultPlugin : public AppPlugin {
public:
    /// The secret, or none when there is none.
    [[nodiscard]] virtual std::optional<std::string> getSecret(const std::string& key,
                                                               const std::optional<std::string>& tenantId) = 0;
    virtual void setSecret(const std::string& key, const std::string& value,
                           const std::optional<std::string>& tenantId) = 0;
    /// Whether something was deleted.
    virtual bool deleteSecret(const std::string& key, const std::optional<std::string>& tenantId) = 0;
    [[nodiscard]] virtual std::vector<std::string> listSecrets(const std::optional<std::string>& tenantId) = 0;

    /// "get", "set", "delete", "list".
    [[nodiscard]] std::vector<std::string> actions() const override;

    /// get <key> → {"status":"ok","key","found"}; set <key> <value> → {"status","key"};
    /// delete <key> → {"status","key","deleted"}; list → {"status","count","keys"}. No
    /// tenant is passed on. Throws PluginError::invalidPayload when arguments are
    /// missing and PluginError::actionNotFound for any other action; the operations'
    /// errors pass through.
    PluginValueMap execute(const std::string& action, const std::vector<std::string>& argv) override;
};

}  // namespace PluginKit
