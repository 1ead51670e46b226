/*
 * Holds the plug-ins by id and routes actions to them. One lock guards the map, and lookups hand
 * out shared pointers, so a plug-in found under the lock can be run after it is released. The
 * execute overloads differ in how they choose the plug-in: by the action it lists, or by its id.
 * The executeShared pair does the same on the process-wide registry.
 */
#include "PluginKit/PluginRegistry.h"

#include "PluginKit/PluginError.h"

#include <algorithm>
#include <utility>

using namespace PluginKit;

PluginRegistry& PluginRegistry::shared()
{
    // Built on the first call; the language makes that initialisation safe when threads race for
    // it.
    static PluginRegistry registry;
    return registry;
}

void PluginRegistry::registerPlugin(std::shared_ptr<AppPlugin> plugin)
{
    std::lock_guard guard(m_lock);
    // The pointer must not be null. The id is read before the pointer is moved away.
    std::string id = plugin->id();
    // A second plug-in with the same id replaces the first.
    m_plugins.insert_or_assign(std::move(id), std::move(plugin));
}

void PluginRegistry::unregister(const std::string& id)
{
    std::lock_guard guard(m_lock);
    m_plugins.erase(id);
}

std::shared_ptr<AppPlugin> PluginRegistry::get(const std::string& id) const
{
    std::lock_guard guard(m_lock);
    const auto entry = m_plugins.find(id);
    return entry == m_plugins.end() ? nullptr : entry->second;
}

std::vector<std::shared_ptr<AppPlugin>> PluginRegistry::allPlugins() const
{
    std::lock_guard guard(m_lock);
    std::vector<std::shared_ptr<AppPlugin>> plugins;
    plugins.reserve(m_plugins.size());
    for (const auto& entry : m_plugins) {
        plugins.push_back(entry.second);
    }
    return plugins;
}

DependencyResolver::ExecutionPlan PluginRegistry::plan(const std::string& id) const
{
    DependencyResolver::DependencyMap dependencyMap;
    {
        // The lock covers only the copying of the dependencies; the resolver then works on that
        // copy without blocking other callers. The whole map is copied, as the target's
        // dependencies may have their own.
        std::lock_guard guard(m_lock);
        if (!m_plugins.contains(id)) {
            throw PluginError::pluginNotFound(id);
        }
        for (const auto& [pluginId, plugin] : m_plugins) {
            dependencyMap[pluginId] = plugin->dependencies();
        }
    }
    return DependencyResolver().resolveExecutionPlan({id}, dependencyMap);
}

std::shared_ptr<AppPlugin> PluginRegistry::findPlugin(const std::string& action) const
{
    std::lock_guard guard(m_lock);
    // When several plug-ins list the action, the first in map order wins.
    for (const auto& entry : m_plugins) {
        const std::vector<std::string> actions = entry.second->actions();
        if (std::find(actions.begin(), actions.end(), action) != actions.end()) {
            return entry.second;
        }
    }
    return nullptr;
}

PluginValueMap PluginRegistry::execute(const std::string& action, const std::vector<std::string>& argv,
                                       const PluginExecutionContext& /*context*/)
{
    const std::shared_ptr<AppPlugin> plugin = findPlugin(action);
    if (!plugin) {
        throw PluginError::actionNotFound(action, "unknown");
    }
    // Runs outside the lock, so a slow action does not hold up the registry. The local shared
    // pointer keeps the plug-in alive if it is unregistered during the run.
    return plugin->execute(action, argv);
}

PluginValueMap PluginRegistry::execute(const std::string& pluginId, const std::string& action,
                                       const std::vector<std::string>& argv, const PluginExecutionContext& /*context*/)
{
    const std::shared_ptr<AppPlugin> plugin = get(pluginId);
    if (!plugin) {
        throw PluginError::pluginNotFound(pluginId);
    }
    // The action is not checked against the plug-in's list here; refusing an unknown one is left
    // to the plug-in.
    return plugin->execute(action, argv);
}

PluginValueMap PluginRegistry::executeShared(const std::string& action, const std::vector<std::string>& argv,
                                             const PluginExecutionContext& context)
{
    return shared().execute(action, argv, context);
}

PluginValueMap PluginRegistry::executeShared(const std::string& pluginId, const std::string& action,
                                             const std::vector<std::string>& argv,
                                             const PluginExecutionContext& context)
{
    return shared().execute(pluginId, action, argv, context);
}
