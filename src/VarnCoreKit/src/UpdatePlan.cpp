/*
 * Pairs each installation to update with the folder it lives in, looked up by folder id, and
 * yields a plan that is never empty. One missing folder throws and discards the whole plan.
 */
#include "VarnCoreKit/UpdatePlan.h"

#include "VarnCoreKit/DownloadError.h"

#include <map>

using namespace VarnCoreKit;

UpdatePlan UpdatePlan::make(const std::vector<Installation>& targets, const std::vector<Folder>& folders)
{
    std::map<std::string, const Folder*> byId;
    for (const Folder& folder : folders) {
        // emplace keeps the first folder when two share an id. The pointers refer into `folders`,
        // which outlives this map.
        byId.emplace(folder.id, &folder);
    }
    UpdatePlan plan;
    for (const Installation& installation : targets) {
        const auto found = byId.find(installation.folderId);
        if (found == byId.end()) {
            throw DownloadError("update target folder missing for product " + std::to_string(installation.productId),
                                DownloadError::Kind::bundleUnavailable);
        }
        plan.targets.push_back(UpdateTarget{.installation = installation, .folder = *found->second});
    }
    if (plan.targets.empty()) {
        throw DownloadError("no update targets", DownloadError::Kind::bundleUnavailable);
    }
    return plan;
}
