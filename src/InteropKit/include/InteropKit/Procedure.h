#pragma once

#include "PlatformKit/Json.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace InteropKit {

/// A named sequence of command-line steps that a tool declares in its capability
/// manifest. Every member is required when read and always written, in this order.
struct Procedure {
    struct Step {
        std::string id;
        std::string title;
        std::string app;                ///< the command-line tool that runs the step
        std::vector<std::string> argv;  ///< the arguments given to `app`
        bool mutation = false;          ///< the step changes state
        bool json = false;              ///< the step prints JSON

        /// `app` and each argument joined with single spaces, nothing quoted; for
        /// display only.
        [[nodiscard]] std::string commandLine() const;

        /// Throws PlatformKit::JsonDecodeError for a missing, null or mistyped member.
        [[nodiscard]] static Step fromJson(const nlohmann::json& json);
        [[nodiscard]] PlatformKit::JsonValue toJson() const;
        bool operator==(const Step&) const = default;
    };

    std::string id;
    std::string title;
    std::string summary;
    std::string owner;
    std::vector<Step> steps;

    /// Throws PlatformKit::JsonDecodeError for a missing, null or mistyped member.
    [[nodiscard]] static Procedure fromJson(const nlohmann::json& json);
    [[nodiscard]] PlatformKit::JsonValue toJson() const;
    bool operator==(const Procedure&) const = default;
};

}  // namespace InteropKit
