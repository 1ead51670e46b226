/*
 * Turns a refused file operation into a sentence for the user. key() maps the reason to a
 * localization key, the caller's lookup supplies the template, and text() fills its slots.
 */
#include "DorvaleCore/RefusalText.h"

#include "LocalizationKit/CLILocalization.h"

using namespace DorvaleCore;

namespace {

const char* key(PlatformKit::FileError::Refusal::Reason reason)
{
    using Reason = PlatformKit::FileError::Refusal::Reason;
    switch (reason) {
    case Reason::otherOwner:
        return "FileError.refused.other_owner";
    case Reason::otherOwnerOthersWrite:
        return "FileError.refused.other_owner_others_write";
    case Reason::othersWrite:
        return "FileError.refused.others_write";
    case Reason::otherOwnerOnTheWay:
        return "FileError.refused.other_owner_on_the_way";
    case Reason::otherOwnersLink:
        return "FileError.refused.other_owners_link";
    case Reason::othersWriteOnTheWay:
        return "FileError.refused.others_write_on_the_way";
    case Reason::replacedAsMade:
        return "FileError.refused.replaced_as_made";
    case Reason::uncheckable:
        return "FileError.refused.uncheckable";
    }
    // Serves only a value outside the enumerators, which then reads like otherOwner.
    return "FileError.refused.other_owner";
}

}  // namespace

std::string RefusalText::text(const PlatformKit::FileError::Refusal& refusal, const Lookup& lookup)
{
    // The order path, culprit, remedy is part of the contract with the translated templates;
    // changing it here would put the values into the wrong slots.
    return LocalizationKit::CLILocalization::substituteSlots(lookup(key(refusal.reason)),
                                                            {refusal.path, refusal.culprit, refusal.remedy});
}
