/*
 * Picks the main block of the software pane and describes a sync problem. Neither choice depends
 * on earlier calls.
 */
#include "DorvaleViewRules/SoftwarePane.h"

#include "PlatformKit/Unicode.h"

using namespace DorvaleViewRules;

SoftwarePane::Block SoftwarePane::block(bool hasProducts, bool hasError)
{
    // Products win over an error, so a failed sync doesn't hide a list that is already there.
    if (hasProducts) {
        return Block::catalogue;
    }
    return hasError ? Block::syncIssue : Block::empty;
}

SoftwarePane::SyncIssue SoftwarePane::syncIssue(bool signedIn, std::string_view error)
{
    SyncIssue issue = signedIn
                          ? SyncIssue{"account.sync_issue", "exclamationmark.triangle", false}
                          : SyncIssue{"DorvaleHubSoftwarePane.label", "person.crop.circle.badge.questionmark", false};
    issue.vaultDescription = mentionsVault(error);
    return issue;
}

bool SoftwarePane::mentionsVault(std::string_view error)
{
    // Lower-casing first lets both words match in any capitalisation.
    const std::string lowered = PlatformKit::lowercased(error);
    return lowered.find("vessra") != std::string::npos || lowered.find("vault") != std::string::npos;
}
