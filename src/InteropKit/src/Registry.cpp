/*
 * Converts a registry to and from a JSON object that holds manifests keyed by name under apps,
 * plus updatedAt. Reading is strict: one manifest that Capabilities::fromJson rejects fails the
 * whole read, and decodeRegistry in RegistryStore.cpp then falls back to a member-by-member pass.
 */
#include "InteropKit/Registry.h"

#include "PlatformKit/JsonDecoder.h"

using namespace InteropKit;

Registry Registry::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    // Looked up in place: a registry of thousands of tools is not copied to be read.
    const PlatformKit::JsonDecoder apps = decoder.requiredObject("apps");
    Registry registry;
    for (const auto& [name, manifest] : apps.json().items()) {
        registry.apps.emplace(name, apps.required(name, &Capabilities::fromJson));
    }
    registry.updatedAt = decoder.requiredString("updatedAt");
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
