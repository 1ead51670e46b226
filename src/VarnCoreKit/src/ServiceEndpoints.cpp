/*
 * Works out the addresses the program talks to, with environment variables taking precedence over
 * built-in values. The loopback host goes into the local web addresses, and those serve as the
 * candidates when no override list is set. These three results are built on first use and kept in
 * function-local statics, so a later change of the environment does not reach them; the remote
 * base address is read anew on each call.
 */
#include "VarnCoreKit/ServiceEndpoints.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/URL.h"

#include <algorithm>
#include <optional>

using namespace VarnCoreKit;

namespace {

bool isURL(const std::string& text)
{
    return PlatformKit::URL::parse(text).has_value();
}

}  // namespace

std::string_view ServiceEndpoints::productionBaseURLString()
{
    return DORVALE_STORE_PRODUCTION_URL;
}

const std::string& ServiceEndpoints::loopbackHost()
{
    static const std::string host = PlatformKit::environmentValue("VARN_LOOPBACK_HOST").value_or("127.0.0.1");
    return host;
}

std::string ServiceEndpoints::defaultRemoteBaseURLString()
{
    const std::optional<std::string> value = PlatformKit::environmentValue("VARN_BASE_URL");
    // A variable that is set but empty counts as unset.
    if (value && !value->empty()) {
        return *value;
    }
    return std::string(productionBaseURLString());
}

const std::vector<std::string>& ServiceEndpoints::defaultLocalWebURLs()
{
    static const std::vector<std::string> urls = [] {
        std::vector<std::string> built;
        for (const int port : {LocalWebPort::laravel, LocalWebPort::alternate, LocalWebPort::fallback}) {
            // A host that makes no valid address (blanks, an empty value) must not stop the
            // program: that address is left out.
            std::string url = "http://" + loopbackHost() + ":" + std::to_string(port);
            const std::optional<PlatformKit::URL> parts = PlatformKit::URL::parse(url);
            if (parts && !parts->host().empty()) {
                built.push_back(std::move(url));
            }
        }
        return built;
    }();
    return urls;
}

const std::vector<std::string>& ServiceEndpoints::varnWebCandidates()
{
    static const std::vector<std::string> candidates = [] {
        const std::optional<std::string> value =
            PlatformKit::environmentValue(std::string(webURLOverridesEnvironmentKey));
        // An override list replaces the defaults entirely: when none of its pieces parses, there
        // are no candidates.
        if (!value || value->empty()) {
            return defaultLocalWebURLs();
        }
        std::vector<std::string> urls;
        std::size_t start = 0;
        // For "a,b" (size 3) start goes 0, 2, 4 and the loop ends. After a trailing comma start
        // equals the size, which gives one empty piece that is skipped below.
        while (start <= value->size()) {
            // Without a further comma find() gives npos, which min() turns into the end of the
            // text, so the last piece is taken too.
            const std::size_t comma = std::min(value->find(',', start), value->size());
            std::string piece = value->substr(start, comma - start);
            if (!piece.empty() && isURL(piece)) {
                urls.push_back(std::move(piece));
            }
            start = comma + 1;
        }
        return urls;
    }();
    return candidates;
}
