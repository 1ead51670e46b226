#pragma once

#include "PlatformKit/Json.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

/// The buyer's follow-along guide: seven steps from signing in to daily upkeep. The
/// step texts are fixed Korean except the titles, three formatted action lines and the
/// rendered done-when lines, which are localized.
namespace DorvaleCore::BuyerOnboardingPlaybook {

/// One step of the guide; identified by `id`.
struct Step {
    std::string id{};
    std::string title{};  ///< localized
    std::string summary{};
    std::vector<std::string> actions{};
    std::string doneWhen{};

    /// The five keys in field order.
    [[nodiscard]] PlatformKit::JsonValue toJson() const;
    /// All five keys required. Throws PlatformKit::JsonDecodeError.
    [[nodiscard]] static Step fromJson(const nlohmann::json& json);

    bool operator==(const Step&) const = default;
};

/// The seven steps: account, browse, install, runtimes, purchase, no-bundle, daily. Built
/// once per process on first use (thread-safe), in the language in effect then.
[[nodiscard]] const std::vector<Step>& steps();

/// The guide as text: two header lines, an empty line, then per step "## <title>", the
/// summary, an empty line, the actions numbered "  1. ", an empty line, the done-when
/// line and an empty line; lines joined by line feeds, so it ends in one line feed.
[[nodiscard]] std::string plainText();

}  // namespace DorvaleCore::BuyerOnboardingPlaybook
