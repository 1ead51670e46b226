#pragma once

#include "PluginKit/AppPlugin.h"
#include "PluginKit/PluginError.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace PluginKitTests {

/// A plug-in whose properties are set by the test; its actions answer what they were
/// asked, or run the test's own body.
class TestPlugin final : public PluginKit::AppPlugin {
public:
    using Body = std::function<PluginKit::PluginValueMap(const std::string&, const std::vector<std::string>&)>;

    TestPlugin(std::string id, std::vector<std::string> actions, std::vector<std::string> dependencies = {},
               Body body = {})
        : m_id(std::move(id))
        , m_actions(std::move(actions))
        , m_dependencies(std::move(dependencies))
        , m_body(std::move(body))
    {
    }

    std::string id() const override { return m_id; }
    std::string name() const override { return "Plug-in " + m_id; }
    std::string version() const override { return "1.0.0"; }
    std::vector<std::string> actions() const override { return m_actions; }
    std::vector<std::string> dependencies() const override { return m_dependencies; }

    PluginKit::PluginValueMap execute(const std::string& action, const std::vector<std::string>& argv) override
    {
        if (m_body) {
            return m_body(action, argv);
        }
        return PluginKit::PluginValueMap{{"plugin", m_id}, {"action", action}, {"argv", argv}};
    }

private:
    std::string m_id;
    std::vector<std::string> m_actions;
    std::vector<std::string> m_dependencies;
    Body m_body;
};

/// A plug-in that keeps the protocol's defaults.
class MinimalPlugin final : public PluginKit::AppPlugin {
public:
    explicit MinimalPlugin(std::string id) : m_id(std::move(id)) {}
    std::string id() const override { return m_id; }
    std::string name() const override { return m_id; }
    std::string version() const override { return "0"; }
    std::vector<std::string> actions() const override { return {}; }
    PluginKit::PluginValueMap execute(const std::string&, const std::vector<std::string>&) override { return {}; }

private:
    std::string m_id;
};

/// The PluginError a call throws; none when it returns or throws something else.
template <class Call>
std::optional<PluginKit::PluginError> errorOf(Call call)
{
    try {
        call();
    } catch (const PluginKit::PluginError& error) {
        return error;
    }
    return std::nullopt;
}

}  // namespace PluginKitTests
