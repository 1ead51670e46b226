#include "DorvaleViewRules/Refusal.h"

#include "LocalizationKit/CLILocalization.h"

using namespace DorvaleViewRules;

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
    return "FileError.refused.other_owner";
}

}  // namespace

std::string Refusal::text(const PlatformKit::FileError::Refusal& refusal, const TextLookup& lookup)
{
    return LocalizationKit::CLILocalization::substituteSlots(lookup(key(refusal.reason)),
                                                            {refusal.path, refusal.culprit, refusal.remedy});
}

std::string Refusal::installFoldersText(const std::vector<PlatformKit::FileError::Refusal>& refusals,
                                        const TextLookup& lookup)
{
    const std::string frame = lookup("FileError.refused.nothing_installed");
    std::string joined;
    for (const PlatformKit::FileError::Refusal& refusal : refusals) {
        if (!joined.empty()) {
            joined += " | ";
        }
        joined += LocalizationKit::CLILocalization::substituteSlots(frame, {text(refusal, lookup)});
    }
    return joined;
}
