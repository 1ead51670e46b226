/*
 * Presents a command-line tool as a secret vault by turning each vault operation into one run of
 * the tool through the wrapped process adapter. The four secret operations go through run, which
 * turns a failure envelope into an exception, and then pick their answer out of the returned map.
 * The public execute skips that check and hands back whatever the adapter returned. Each call
 * takes the current execution context afresh, and the tenant argument of the operations is
 * ignored.
 */
#include "PluginKit/CLIProcessSecretVaultAdapter.h"

#include "PluginKit/PluginError.h"
#include "PluginKit/PluginExecutionContext.h"

#include <algorithm>

using namespace PluginKit;

CLIProcessSecretVaultAdapter::CLIProcessSecretVaultAdapter(std::string id, std::string name, std::string version,
                                                           std::vector<std::string> actions,
                                                           std::vector<std::string> dependencies,
                                                           std::string executablePath)
    : m_adapter(std::move(id), std::move(name), std::move(version), std::move(actions), std::move(dependencies),
                std::move(executablePath))
{
}

// A failure envelope from a tool that exits with 0 comes back here as plain data, so callers must
// look at "ok" themselves.
PluginValueMap CLIProcessSecretVaultAdapter::execute(const std::string& action, const std::vector<std::string>& argv)
{
    return m_adapter.execute(action, argv, PluginExecutionContext::current(), timeoutSeconds);
}

PluginValueMap CLIProcessSecretVaultAdapter::run(const std::string& action, const std::vector<std::string>& argv)
{
    PluginValueMap result = m_adapter.execute(action, argv, PluginExecutionContext::current(), timeoutSeconds);
    // The adapter hands a failure envelope back as data; read as an answer it would turn
    // a failed delete into "deleted" and a failed list into no keys.
    const auto ok = result.find("ok");
    // Only a boolean false counts as failure; an answer without "ok", or with "ok" of another
    // type, passes as a success.
    if (ok != result.end() && ok->second.is_boolean() && !ok->second.get<bool>()) {
        std::string message = "unknown";
        const auto error = result.find("error");
        if (error != result.end() && error->second.is_object()) {
            const auto text = error->second.find("message");
            if (text != error->second.end() && text->is_string()) {
                message = text->get<std::string>();
            }
        }
        throw PluginError::executionFailed(id(), message);
    }
    return result;
}

std::optional<std::string> CLIProcessSecretVaultAdapter::getSecret(const std::string& key,
                                                                   const std::optional<std::string>& /*tenantId*/)
{
    const PluginValueMap result = run("get", {"password", key, "--json"});
    // "value" wins; "rawOutput" is the adapter's key for trimmed output that was no JSON object,
    // so a tool that prints the bare secret works too.
    for (const char* entry : {"value", "rawOutput"}) {
        const auto found = result.find(entry);
        if (found != result.end() && found->second.is_string()) {
            return found->second.get<std::string>();
        }
    }
    return std::nullopt;
}

void CLIProcessSecretVaultAdapter::setSecret(const std::string& key, const std::string& value,
                                             const std::optional<std::string>& /*tenantId*/)
{
    (void)run("set", {"password", key, value, "--json"});
}

bool CLIProcessSecretVaultAdapter::deleteSecret(const std::string& key, const std::optional<std::string>& /*tenantId*/)
{
    const PluginValueMap result = run("delete", {key, "--json"});
    const auto deleted = result.find("deleted");
    // run has already thrown for a reported failure, so only an explicit false means nothing was
    // deleted; a missing or non-boolean "deleted" counts as true.
    return deleted == result.end() || !deleted->second.is_boolean() || deleted->second.get<bool>();
}

std::vector<std::string> CLIProcessSecretVaultAdapter::listSecrets(const std::optional<std::string>& /*tenantId*/)
{
    const PluginValueMap result = run("list", {"--json"});
    const auto keys = result.find("keys");
    // One key that is not a string empties the whole list; without this test the conversion below
    // would throw.
    if (keys == result.end() || !keys->second.is_array() ||
        !std::all_of(keys->second.begin(), keys->second.end(), [](const auto& key) { return key.is_string(); })) {
        return {};
    }
    return keys->second.get<std::vector<std::string>>();
}
