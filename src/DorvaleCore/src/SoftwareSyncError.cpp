/*
 * Represents a sync failure as a runtime error with a kind, a text and a product ID. Factory
 * functions fill in what their kind needs, and one describe function supplies the localized
 * wording both for the base class and for later requests.
 */
#include "DorvaleCore/SoftwareSyncError.h"

#include "LocalizationKit/CLILocalization.h"

using namespace DorvaleCore;

// The base class is initialized before the members, so describe reads the text before it is moved
// into m_text. For the same reason describe takes its input as arguments and uses no member.
SoftwareSyncError::SoftwareSyncError(Kind kind, std::string text, std::int64_t productId)
    : std::runtime_error(describe(kind, text, productId))
    , m_kind(kind)
    , m_text(std::move(text))
    , m_productId(productId)
{
}

SoftwareSyncError SoftwareSyncError::invalidBaseURL(std::string text)
{
    return SoftwareSyncError(Kind::invalidBaseURL, std::move(text), 0);
}

SoftwareSyncError SoftwareSyncError::productNotInLibrary(std::int64_t productId)
{
    return SoftwareSyncError(Kind::productNotInLibrary, {}, productId);
}

SoftwareSyncError SoftwareSyncError::notInstalled(std::int64_t productId)
{
    return SoftwareSyncError(Kind::notInstalled, {}, productId);
}

SoftwareSyncError SoftwareSyncError::notSignedIn()
{
    return SoftwareSyncError(Kind::notSignedIn, {}, 0);
}

// Looks the wording up again on each call, while what() keeps the message formed at construction.
std::string SoftwareSyncError::errorDescription() const
{
    return describe(m_kind, m_text, m_productId);
}

std::string SoftwareSyncError::describe(Kind kind, const std::string& text, std::int64_t productId)
{
    using LocalizationKit::CLILocalization::format;
    const std::string id = std::to_string(productId);
    switch (kind) {
    case Kind::invalidBaseURL:
        return format("SoftwareLibraryService.return-2", {text});
    case Kind::productNotInLibrary:
        return format("SoftwareLibraryService.return-3", {id});
    case Kind::notInstalled:
        return format("SoftwareLibraryService.return-4", {id, id});
    case Kind::notSignedIn:
        return LocalizationKit::CLILocalization::string("SoftwareLibraryService.return");
    }
    return {};
}
