#include "StateRootKit/HealthPulse.h"

#include "StateRootKit/StateRoot.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Json.h"
#include "PlatformKit/PathComponent.h"
#include "PlatformKit/Text.h"

#include <exception>
#include <iostream>

using namespace StateRootKit;

void HealthPulse::publish(std::string_view app,
                          std::string_view status,
                          const std::optional<std::string>& detail,
                          const PlatformKit::EnvironmentMap& env,
                          std::string_view home,
                          PlatformKit::TimePoint time)
{
    const std::string name = PlatformKit::trimWhitespaceAndNewlines(app);
    if (name.empty()) {
        return;
    }
    // The name becomes a file name in the pulse folder: "a/b" or "../x" would write
    // elsewhere.
    if (!PlatformKit::isSinglePathComponent(name)) {
        std::cerr << PlatformKit::visibleControlCharactersOnOneLine("HealthPulse: not a usable app name: " + name) << '\n';
        return;
    }
    try {
        const std::string folder = path(pulseFolder, env, home);
        PlatformKit::createDirectories(folder);

        PlatformKit::JsonValue pulse = PlatformKit::JsonValue::object();
        pulse["app"] = name;
        pulse["status"] = std::string(status);
        // Whole seconds, the fraction cut toward zero.
        pulse["ts"] = static_cast<long long>(PlatformKit::unixSeconds(time));
        if (detail) {
            pulse["detail"] = *detail;
        }
        const std::string bytes = PlatformKit::writeJson(pulse, {.pretty = false, .sortedKeys = true, .escapeSlashes = true});

        // Replaced by rename rather than rewritten in place, so that a reader never
        // sees an empty or half-written pulse.
        PlatformKit::writeFileAtomically(PlatformKit::appendingPathComponent(folder, name + ".pulse"), bytes);
    } catch (const std::exception& error) {
        std::cerr << PlatformKit::visibleControlCharactersOnOneLine(std::string("HealthPulse: ") + error.what()) << '\n';
    }
}
