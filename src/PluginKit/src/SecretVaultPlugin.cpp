/*
 * Maps the four vault actions onto the secret functions, checking the argument count before each
 * call that needs one. Results carry keys and flags but not secret values.
 */
#include "PluginKit/SecretVaultPlugin.h"

#include "PluginKit/PluginError.h"

using namespace PluginKit;

std::vector<std::string> SecretVaultPlugin::actions() const
{
    // The registry finds a plug-in by this list, so it must match the branches in execute.
    return {"get", "set", "delete", "list"};
}

PluginValueMap SecretVaultPlugin::execute(const std::string& action, const std::vector<std::string>& argv)
{
    if (action == "get") {
        if (argv.empty()) {
            throw PluginError::invalidPayload("조회할 키가 지정되지 않았습니다.");
        }
        // Reports only whether the key exists; a missing key is still status "ok", with found
        // false.
        const bool found = getSecret(argv[0], std::nullopt).has_value();
        return PluginValueMap{{"status", "ok"}, {"key", argv[0]}, {"found", found}};
    }
    if (action == "set") {
        // Needs key and value; arguments after the second are ignored.
        if (argv.size() < 2) {
            throw PluginError::invalidPayload("key와 value가 필요합니다.");
        }
        setSecret(argv[0], argv[1], std::nullopt);
        return PluginValueMap{{"status", "ok"}, {"key", argv[0]}};
    }
    if (action == "delete") {
        if (argv.empty()) {
            throw PluginError::invalidPayload("삭제할 키가 지정되지 않았습니다.");
        }
        const bool deleted = deleteSecret(argv[0], std::nullopt);
        return PluginValueMap{{"status", "ok"}, {"key", argv[0]}, {"deleted", deleted}};
    }
    if (action == "list") {
        const std::vector<std::string> keys = listSecrets(std::nullopt);
        return PluginValueMap{{"status", "ok"}, {"count", keys.size()}, {"keys", keys}};
    }
    // Reached when no branch above matched; the comparison is case-sensitive.
    throw PluginError::actionNotFound(action, id());
}
