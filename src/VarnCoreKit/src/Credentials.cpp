/*
 * Decides whether credentials are complete enough to use: a vault credential ID that is not blank,
 * and an http or https base URL with a host. Nothing is contacted.
 */
#include "VarnCoreKit/Credentials.h"

#include "PlatformKit/Text.h"
#include "PlatformKit/URL.h"

using namespace VarnCoreKit;

bool Credentials::isReady() const
{
    if (!vaultCredentialID || PlatformKit::trimWhitespaceAndNewlines(*vaultCredentialID).empty()) {
        return false;
    }
    if (!baseURL) {
        return false;
    }
    const auto url = PlatformKit::URL::parse(*baseURL);
    if (!url || (url->scheme() != "http" && url->scheme() != "https")) {
        return false;
    }
    return !url->host().empty();
}
