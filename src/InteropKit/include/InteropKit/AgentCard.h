#pragma once

#include "InteropKit/Capabilities.h"

#include "PlatformKit/Json.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace InteropKit {

/// One tool described as an agent in a single JSON document. Optional members are left
/// out when absent, never written as null; an empty list is not an absent one.
struct AgentCard {
    /// Card format version of this code; not applied to or compared with `specVersion`.
    static constexpr std::string_view currentSpecVersion = "1.0";

    enum class Source { app, registry, fallback };

    struct Provider {
        std::string slug;
        std::string name;
        std::optional<std::string> version;
        std::optional<std::string> description;

        [[nodiscard]] static Provider fromJson(const nlohmann::json& json);
        [[nodiscard]] PlatformKit::JsonValue toJson() const;
        bool operator==(const Provider&) const = default;
    };

    struct Skill {
        std::string id;
        std::string name;
        std::optional<std::string> description;
        std::optional<std::string> doc;

        [[nodiscard]] static Skill fromJson(const nlohmann::json& json);
        [[nodiscard]] PlatformKit::JsonValue toJson() const;
        bool operator==(const Skill&) const = default;
    };

    struct Interface {
        std::string protocolBinding;
        std::string target;
        std::optional<std::string> description;

        [[nodiscard]] static Interface fromJson(const nlohmann::json& json);
        [[nodiscard]] PlatformKit::JsonValue toJson() const;
        bool operator==(const Interface&) const = default;
    };

    struct Extension {
        std::string id;
        std::optional<std::string> uri;
        std::optional<std::string> description;

        [[nodiscard]] static Extension fromJson(const nlohmann::json& json);
        [[nodiscard]] PlatformKit::JsonValue toJson() const;
        bool operator==(const Extension&) const = default;
    };

    std::string specVersion;
    Source source = Source::app;
    Provider provider;
    std::optional<Capabilities> capabilities;  ///< read and written by the manifest's own coding
    std::optional<std::vector<Skill>> skills;
    std::optional<std::vector<Interface>> interfaces;
    std::optional<std::vector<Extension>> extensions;

    /// "app", "registry", "fallback"; none for anything else (case counts).
    [[nodiscard]] static std::optional<Source> sourceFromString(std::string_view text);
    [[nodiscard]] static std::string_view toString(Source source);

    /// Every command name of the manifest in its order, repeats kept.
    [[nodiscard]] std::vector<std::string> cliCommandNames() const;
    /// A manifest with at least one command.
    [[nodiscard]] bool hasCapabilityDetail() const;

    /// Throws PlatformKit::JsonDecodeError for a missing required key, a wrong type or an
    /// unknown source; unknown keys are ignored.
    [[nodiscard]] static AgentCard fromJson(const nlohmann::json& json);
    [[nodiscard]] PlatformKit::JsonValue toJson() const;

    bool operator==(const AgentCard&) const = default;
};

}  // namespace InteropKit
