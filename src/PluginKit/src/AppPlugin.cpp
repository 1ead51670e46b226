/*
 * Supplies a plug-in's default fast state: the JSON object in its state mirror file, or none when
 * the file gives no contents or anything but an object.
 */
#include "PluginKit/AppPlugin.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Json.h"
#include "StateMirrorKit/StateMirror.h"

using namespace PluginKit;

std::optional<PluginValueMap> AppPlugin::readFastState(const PluginExecutionContext& /*context*/) const
{
    return readDefaultFastState(id());
}

std::optional<PluginValueMap> AppPlugin::readDefaultFastState(std::string_view pluginId)
{
    // Only the id's last path component picks the file, so "a/b" and "b" share one state.
    const std::string path = StateMirrorKit::StateMirror::path(PlatformKit::lastPathComponent(pluginId));
    const std::optional<std::string> contents = PlatformKit::readFile(path);
    if (!contents) {
        return std::nullopt;
    }
    std::optional<nlohmann::json> json = PlatformKit::parseJsonIfValid(*contents);
    if (!json || !json->is_object()) {
        return std::nullopt;
    }
    return std::move(json->get_ref<nlohmann::json::object_t&>());
}
