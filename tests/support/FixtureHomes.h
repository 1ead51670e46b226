#pragma once

#include "FleetDeskHookC/HomeCandidates.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace TestSupport {

/// The hook's home candidates for a fixture program, from FLEET_FIXTURE_HOMES
/// ("first:second:third", empty pieces absent), so it never looks at the real home.
/// Header only: only programs that link FleetDeskHookC include it.
inline FleetDeskHookC::HomeCandidates fixtureHomes()
{
    const char* value = std::getenv("FLEET_FIXTURE_HOMES");
    std::string text = value != nullptr ? value : "";
    FleetDeskHookC::HomeCandidates homes;
    std::optional<std::string>* slots[] = {&homes.passwordDatabase, &homes.process, &homes.environment};
    for (auto* slot : slots) {
        const std::size_t colon = text.find(':');
        const std::string piece = text.substr(0, colon);
        if (!piece.empty()) {
            *slot = piece;
        }
        text = colon == std::string::npos ? std::string() : text.substr(colon + 1);
    }
    return homes;
}

}  // namespace TestSupport
