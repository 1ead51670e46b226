/*
 * Words file refusals for display: text() handles a single refusal, and installFoldersText()
 * builds one line from a list by way of text().
 */
#include "DorvaleViewRules/Refusal.h"

#include "DorvaleCore/RefusalText.h"

#include "LocalizationKit/CLILocalization.h"

using namespace DorvaleViewRules;

std::string Refusal::text(const PlatformKit::FileError::Refusal& refusal, const TextLookup& lookup)
{
    return DorvaleCore::RefusalText::text(refusal, lookup);
}

std::string Refusal::installFoldersText(const std::vector<PlatformKit::FileError::Refusal>& refusals,
                                        const TextLookup& lookup)
{
    // Looked up once, as the same frame wraps each refusal; two refusals give "A | B", and an
    // empty list gives an empty string.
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
