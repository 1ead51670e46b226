/*
 * Turns a failed HTTP answer into an exception whose text is ready to show. The status picks a
 * localized sentence, and a trimmed, shortened copy of the body follows it when there is one. The
 * full body stays in the exception.
 */
#include "VarnCoreKit/APIError.h"

#include "Localized.h"

#include "PlatformKit/Text.h"
#include "PlatformKit/Unicode.h"

using namespace VarnCoreKit;

namespace {

constexpr std::size_t maxShownCharacters = 200;

}  // namespace

APIError::APIError(int status, std::string body)
    : std::runtime_error(""), m_status(status), m_body(std::move(body))
{
    // The base class is constructed before the members, so it starts empty and is replaced once
    // errorDescription() can read m_status and m_body.
    static_cast<std::runtime_error&>(*this) = std::runtime_error(errorDescription());
}

std::string APIError::shortenedBody(const std::string& body)
{
    std::string trimmed = PlatformKit::trimWhitespaceAndNewlines(body);
    try {
        std::string prefix = PlatformKit::graphemePrefix(trimmed, maxShownCharacters);
        // Sizes are bytes while the limit counts graphemes: a smaller prefix means text was cut.
        // 250 ASCII letters become 200 and an ellipsis; exactly 200 stay unchanged.
        if (prefix.size() < trimmed.size()) {
            return prefix + "\u2026";
        }
    } catch (const PlatformKit::UnicodeError&) {
        // Without ICU's data the body is shown whole rather than cut inside a character.
    }
    return trimmed;
}

std::string APIError::errorDescription() const
{
    const std::string shown = shortenedBody(m_body);
    const std::string status = std::to_string(m_status);
    std::string message;
    switch (m_status) {
    case 401:
    case 403:
        message = Localized::format("VarnAPIClient.return", {status});
        break;
    case 404:
        message = Localized::format("VarnAPIClient.return-2");
        break;
    case 502:
    case 503:
    case 504:
        message = Localized::format("VarnAPIClient.return-3", {status});
        break;
    default:
        return shown.empty() ? Localized::format("VarnAPIClient.return-4", {status})
                             : Localized::format("VarnAPIClient.return-5", {status, shown});
    }
    return shown.empty() ? message : message + ": " + shown;
}
