#pragma once

#include "PluginKit/AppPlugin.h"

#include <string>
#include <vector>

namespace TestSupport {

/// A plug-in with fixed actions and fast state, whose name is markup (views must show
/// it as written). Header only: only tests that link PluginKit include it.
class StatePlugin final : public PluginKit::AppPlugin {
public:
    StatePlugin(std::string id, std::vector<std::string> actions, PluginKit::PluginValueMap state)
        : m_id(std::move(id)), m_actions(std::move(actions)), m_state(std::move(state))
    {
    }
    std::string id() const override { return m_id; }
    std::string name() const override { return "<b>" + m_id + "</b>"; }
    std::string version() const override { return "2.0"; }
    std::vector<std::string> actions() const override { return m_actions; }
    PluginKit::PluginValueMap execute(const std::string&, const std::vector<std::string>&) override { return {}; }
    std::optional<PluginKit::PluginValueMap> readFastState(const PluginKit::PluginExecutionContext&) const override
    {
        ++reads;
        return m_state;
    }
    mutable int reads = 0;

private:
    std::string m_id;
    std::vector<std::string> m_actions;
    PluginKit::PluginValueMap m_state;
};

}  // namespace TestSupport
