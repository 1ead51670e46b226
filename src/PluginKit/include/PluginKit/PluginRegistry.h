#pragma once

#include "PluginKit/AppPlugin.h"
#include "PluginKit/DependencyResolver.h"
#include "PluginKit/PluginExecutionContext.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace PluginKit {

/// The plug-ins a process knows, filed by id. Every operation may be called from any
/// thread; plug-ins run outside the registry's lock, so several actions may run at once.
/// The plug-in properties read under the lock (`id`, `actions`, `dependencies`) must not
/// call back into the same registry.
class PluginRegistry final {
public:
    PluginRegistry() = default;
    PluginRegistry(const PluginRegistry&) = delete;
    PluginRegistry& operator=(const PluginRegistry&) = delete;

    /// The process-wide registry, created empty on first use.
    [[nodiscard]] static PluginRegistry& shared();

    /// Files the plug-in under its `id` (read now), replacing any plug-in of that id.
    /// Shared ownership: a plug-in that is running when it is unregistered stays alive
    /// until its action returns.
    void registerPlugin(std::shared_ptr<AppPlugin> plugin);
    /// Removes the id's entry; an unknown id changes nothing.
    void unregister(const std::string& id);
    [[nodiscard]] std::shared_ptr<AppPlugin> get(const std::string& id) const;
    /// Every plug-in, in no defined order.
    [[nodiscard]] std::vector<std::shared_ptr<AppPlugin>> allPlugins() const;

    /// The plan of the id and everything it depends on among the registered plug-ins
    /// (an unregistered dependency is a leaf). Throws PluginError::pluginNotFound or
    /// PluginError::cycleDetected.
    [[nodiscard]] DependencyResolver::ExecutionPlan plan(const std::string& id) const;

    /// Runs the action on a plug-in that offers it (which one, when several do, is not
    /// defined). Throws PluginError::actionNotFound with the plug-in id "unknown" when
    /// none does; the plug-in's own errors pass through. The context is not passed on:
    /// a plug-in that needs one takes the current context itself.
    PluginValueMap execute(const std::string& action, const std::vector<std::string>& argv,
                           const PluginExecutionContext& context);

    /// Runs the action on the plug-in filed under the id, which decides about the action
    /// itself. Throws PluginError::pluginNotFound; the plug-in's errors pass through.
    PluginValueMap execute(const std::string& pluginId, const std::string& action,
                           const std::vector<std::string>& argv, const PluginExecutionContext& context);

    /// `execute` on the shared registry.
    static PluginValueMap executeShared(const std::string& action, const std::vector<std::string>& argv,
                                        const PluginExecutionContext& context);
    /// `execute` by id on the shared registry.
    static PluginValueMap executeShared(const std::string& pluginId, const std::string& action,
                                        const std::vector<std::string>& argv, const PluginExecutionContext& context);

private:
    [[nodiscard]] std::shared_ptr<AppPlugin> findPlugin(const std::string& action) const;

    mutable std::mutex m_lock;
    std::unordered_map<std::string, std::shared_ptr<AppPlugin>> m_plugins;
};

}  // namespace PluginKit
