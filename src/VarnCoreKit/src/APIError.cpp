#include "VarnCoreKit/APIError.h"

#include "Localized.h"

#include "PlatformKit/Text.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>
#include <optional>

using namespace VarnCoreKit;

namespace {

constexpr int32_t maxShownCharacters = 200;

// The first `limit` grapheme clusters of the text, or the whole text when it has no more.
std::optional<std::string> graphemePrefix(const std::string& text, int32_t limit)
{
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !characters) {
        return std::nullopt;
    }
    characters->setText(unicode);
    int32_t count = 0;
    int32_t end = characters->first();
    while (count < limit) {
        const int32_t next = characters->next();
        if (next == icu::BreakIterator::DONE) {
            return std::nullopt;  // not longer than the limit
        }
        end = next;
        ++count;
    }
    if (characters->next() == icu::BreakIterator::DONE) {
        return std::nullopt;  // exactly the limit
    }
    std::string prefix;
    unicode.tempSubString(0, end).toUTF8String(prefix);
    return prefix;
}

}  // namespace

APIError::APIError(int status, std::string body)
    : std::runtime_error(""), m_status(status), m_body(std::move(body))
{
    static_cast<std::runtime_error&>(*this) = std::runtime_error(errorDescription());
}

std::string APIError::shortenedBody(const std::string& body)
{
    std::string trimmed = PlatformKit::trimWhitespaceAndNewlines(body);
    if (auto prefix = graphemePrefix(trimmed, maxShownCharacters)) {
        return *prefix + "\u2026";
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
