/*
 * Chooses the store's base URL: a usable override from the environment wins, else the URL built
 * into the program. The variable is read only through trimmedValue, so a blank value counts as
 * unset throughout.
 */
#include "DorvaleCore/VarnEndpoint.h"

#include "PlatformKit/Text.h"
#include "PlatformKit/URL.h"

using namespace DorvaleCore;

namespace {

// The url must contain "://". In an https URL that is found at index 5, so the host starts at 8
// and runs to the next slash or colon, or to the end. The result points into the argument's
// characters.
std::string_view hostOf(std::string_view url)
{
    const std::string_view afterScheme = url.substr(url.find("://") + 3);
    return afterScheme.substr(0, afterScheme.find_first_of("/:"));
}

std::optional<std::string> trimmedValue(const PlatformKit::EnvironmentMap& environment)
{
    const auto found = environment.find(std::string(VarnEndpoint::overrideEnvKey));
    if (found == environment.end()) {
        return std::nullopt;
    }
    std::string trimmed = PlatformKit::trimWhitespaceAndNewlines(found->second);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    return trimmed;
}

}  // namespace

std::string_view VarnEndpoint::production() { return DORVALE_STORE_PRODUCTION_URL; }
std::string_view VarnEndpoint::productionHost() { return hostOf(production()); }
std::string_view VarnEndpoint::softwareStore() { return DORVALE_STORE_WEB_URL; }
std::string_view VarnEndpoint::softwareStoreHost() { return hostOf(softwareStore()); }

std::optional<std::string> VarnEndpoint::override(const PlatformKit::EnvironmentMap& environment)
{
    std::optional<std::string> value = trimmedValue(environment);
    if (!value) {
        return std::nullopt;
    }
    const std::optional<PlatformKit::URL> url = PlatformKit::URL::parse(*value);
    if (!url || (url->scheme() != "https" && url->scheme() != "http") || url->host().empty()) {
        return std::nullopt;
    }
    // The trimmed text itself is returned, not a form rebuilt from the parsed URL.
    return value;
}

std::string VarnEndpoint::resolved(const PlatformKit::EnvironmentMap& environment)
{
    return override(environment).value_or(std::string(production()));
}

// Gives text only when the variable is set, not blank and refused by override; an unset and a
// valid one both give nothing.
std::optional<std::string> VarnEndpoint::malformedOverride(const PlatformKit::EnvironmentMap& environment)
{
    if (override(environment)) {
        return std::nullopt;
    }
    return trimmedValue(environment);
}

std::optional<std::string> VarnEndpoint::drift(const std::optional<std::string>& stored,
                                               const PlatformKit::EnvironmentMap& environment)
{
    if (!stored) {
        return std::nullopt;
    }
    std::string trimmed = PlatformKit::trimWhitespaceAndNewlines(*stored);
    // This compares text, so a stored URL that differs only by a trailing slash counts as drift.
    if (trimmed.empty() || trimmed == resolved(environment)) {
        return std::nullopt;
    }
    return trimmed;
}
