/*
 * Builds a status summary of the registered plug-ins for one tenant and converts it to and from
 * JSON. Collection takes a snapshot of the registry, asks each plug-in for its fast state, derives
 * its health from that and turns the state into text. The toJson and fromJson pairs share their
 * key names, so a key changed in one must change in the other.
 */
#include "PluginKit/PluginFleetHub.h"

#include "PluginKit/CLIProcessPluginAdapter.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Json.h"
#include "PlatformKit/JsonDecoder.h"

using namespace PluginKit;
using PlatformKit::JsonDecoder;

namespace {

std::string fastStateText(const nlohmann::json& value)
{
    // A string is returned bare, without JSON quotes; other values become JSON text, so true gives
    // "true" and a list keeps its brackets.
    if (value.is_string()) {
        return value.get<std::string>();
    }
    // The one writer: shortest round-trip numbers, compact, slashes as they are.
    return PlatformKit::writeJson(PlatformKit::JsonValue(value), {false, true, false});
}

bool isHealthy(const AppPlugin& plugin, bool hasFastState)
{
    // Readable state is proof enough, even when the map is empty, so the executable is not checked
    // then.
    if (hasFastState) {
        return true;
    }
    // The pointer form of the cast yields null for other plug-in types. Those have no executable
    // to look for and count as healthy.
    const auto* adapter = dynamic_cast<const CLIProcessPluginAdapter*>(&plugin);
    return adapter == nullptr || PlatformKit::isExecutableFile(adapter->executablePath());
}

}  // namespace

PluginFleetHub::TenantHubSummary PluginFleetHub::collectSummary(const PluginExecutionContext& context,
                                                                const PluginRegistry& registry) const
{
    TenantHubSummary summary;
    summary.tenantId = context.tenantId;
    // The list holds shared pointers, so the plug-ins stay alive through the loop even if one is
    // unregistered meanwhile, and the registry's lock is not held while their state is read.
    const std::vector<std::shared_ptr<AppPlugin>> plugins = registry.allPlugins();
    summary.totalPlugins = static_cast<std::int64_t>(plugins.size());
    for (const std::shared_ptr<AppPlugin>& plugin : plugins) {
        PluginStatusCard card;
        std::optional<PluginValueMap> state;
        try {
            state = plugin->readFastState(context);
        } catch (const std::exception&) {
            // A plug-in's own reader failing counts as having no state.
        }
        if (state) {
            for (const auto& [key, value] : *state) {
                card.fastState[key] = fastStateText(value);
            }
        }
        // Tests whether a state was returned, not whether it has entries; a reader that threw
        // leaves the optional empty.
        card.isHealthy = isHealthy(*plugin, state.has_value());
        card.pluginId = plugin->id();
        card.name = plugin->name();
        card.version = plugin->version();
        card.actions = plugin->actions();
        card.dependencies = plugin->dependencies();
        // Must come before the card is moved into the list.
        summary.healthyCount += card.isHealthy ? 1 : 0;
        summary.cards.push_back(std::move(card));
    }
    return summary;
}

PluginFleetHub::PluginStatusCard PluginFleetHub::PluginStatusCard::fromJson(const nlohmann::json& json)
{
    const JsonDecoder decoder(json);
    PluginStatusCard card;
    card.pluginId = decoder.requiredString("pluginId");
    card.name = decoder.requiredString("name");
    card.version = decoder.requiredString("version");
    card.isHealthy = decoder.requiredBool("isHealthy");
    const JsonDecoder state = decoder.requiredObject("fastState");
    for (const auto& [key, value] : state.json().items()) {
        // Values are read as strings because collection has already turned every state value into
        // text.
        card.fastState[key] = state.requiredString(key);
    }
    card.actions = decoder.requiredStringArray("actions");
    card.dependencies = decoder.requiredStringArray("dependencies");
    return card;
}

PlatformKit::JsonValue PluginFleetHub::PluginStatusCard::toJson() const
{
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    object["pluginId"] = pluginId;
    object["name"] = name;
    object["version"] = version;
    object["isHealthy"] = isHealthy;
    object["fastState"] = fastState;
    object["actions"] = actions;
    object["dependencies"] = dependencies;
    return object;
}

PluginFleetHub::TenantHubSummary PluginFleetHub::TenantHubSummary::fromJson(const nlohmann::json& json)
{
    const JsonDecoder decoder(json);
    // The values fill the summary by position, so their order must follow the member order. Both
    // counts come from the JSON and are not recomputed from the cards.
    return {decoder.requiredString("tenantId"), decoder.requiredInt("totalPlugins"), decoder.requiredInt("healthyCount"),
            decoder.requiredArray("cards", &PluginStatusCard::fromJson)};
}

PlatformKit::JsonValue PluginFleetHub::TenantHubSummary::toJson() const
{
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    object["tenantId"] = tenantId;
    object["totalPlugins"] = totalPlugins;
    object["healthyCount"] = healthyCount;
    object["cards"] = PlatformKit::encodeJsonArray(cards);
    return object;
}
