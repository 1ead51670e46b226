#include "InteropKit/Registry.h"

#include "InteropKit/JsonCoding.h"

using namespace InteropKit;

Registry Registry::fromJson(const nlohmann::json& json)
{
    Registry registry;
    // Looked up in place: a registry of thousands of tools is not copied to be read.
    const auto apps = json.is_object() ? json.find("apps") : json.end();
    if (apps == json.end() || !apps->is_object()) {
        throw PlatformKit::JsonDecodeError("key \"apps\": expected an object");
    }
    for (const auto& [name, manifest] : apps->items()) {
        registry.apps.emplace(name, Capabilities::fromJson(manifest));
    }
    registry.updatedAt = JsonCoding::decodeMember<std::string>(json, "updatedAt");
    return registry;
}

PlatformKit::JsonValue Registry::toJson() const
{
    PlatformKit::JsonValue apps = PlatformKit::JsonValue::object();
    for (const auto& [name, manifest] : this->apps) {
        apps[name] = manifest.toJson();
    }
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    object["apps"] = std::move(apps);
    object["updatedAt"] = updatedAt;
    return object;
}
