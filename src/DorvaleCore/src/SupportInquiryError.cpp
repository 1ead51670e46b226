/*
 * Builds the two errors that refuse a support inquiry, for blank text and for a blank slug, each
 * pairing a Kind to branch on with localized text for what().
 */
#include "DorvaleCore/SupportInquiryError.h"

#include "LocalizationKit/CLILocalization.h"

using namespace DorvaleCore;

SupportInquiryError::SupportInquiryError(Kind kind, const std::string& description)
    : std::runtime_error(description)
    , m_kind(kind)
{
}

SupportInquiryError SupportInquiryError::emptyText()
{
    return {Kind::emptyText, LocalizationKit::CLILocalization::string("SupportInquiryService.return")};
}

SupportInquiryError SupportInquiryError::emptySlug()
{
    return {Kind::emptySlug, LocalizationKit::CLILocalization::string("SupportInquiryService.return-2")};
}
