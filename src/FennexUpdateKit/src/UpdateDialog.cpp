/*
 * Turns each stage of an update into a dialog value: a phase, a message key, the arguments for
 * that key and, where they apply, a detail text and the release. checking() and afterCheck() cover
 * the search, installing() and afterInstall() the installation. Every dialog is built from the
 * function's arguments alone, so the release has to be handed in again at each installation step.
 */
#include "FennexUpdateKit/UpdateDialog.h"

using namespace FennexUpdateKit;
using MarketingVersionKit::FennexAppcast::Release;

namespace {

UpdateDialog make(UpdateDialog::Phase phase, std::string_view key, std::vector<std::string> arguments = {})
{
    UpdateDialog dialog;
    dialog.phase = phase;
    dialog.messageKey = std::string(key);
    dialog.arguments = std::move(arguments);
    return dialog;
}

}  // namespace

std::string UpdateDialog::releaseName(const Release& release)
{
    // Short version "2.1" with build "340" gives "2.1 (340)"; without a short version the name is
    // just "340".
    if (release.shortVersion.empty()) {
        return release.build;
    }
    return release.shortVersion + " (" + release.build + ")";
}

UpdateDialog UpdateDialog::checking()
{
    return make(Phase::checking, "fennex.checking");
}

UpdateDialog UpdateDialog::afterCheck(const FennexUpdater::CheckOutcome& outcome, bool hasPublicKey)
{
    if (std::holds_alternative<FennexUpdater::UpToDate>(outcome)) {
        return make(Phase::upToDate, "fennex.up_to_date");
    }
    if (const auto* failed = std::get_if<FennexUpdater::CheckFailed>(&outcome)) {
        UpdateDialog dialog = make(Phase::checkFailed, "fennex.check_failed");
        dialog.detail = failed->message;
        return dialog;
    }
    // std::get throws std::bad_variant_access for an alternative not handled above, so a new
    // outcome needs its own branch before this line.
    const Release& release = std::get<FennexUpdater::UpdateAvailable>(outcome).release;
    // Without a public key the release is still announced, but under another key and with no offer
    // to install it.
    UpdateDialog dialog = make(Phase::updateAvailable,
                               hasPublicKey ? "fennex.update_available" : "fennex.update_available_unverifiable",
                               {releaseName(release)});
    dialog.release = release;
    dialog.offersInstall = hasPublicKey;
    return dialog;
}

UpdateDialog UpdateDialog::installing(const Release& release)
{
    UpdateDialog dialog = make(Phase::installing, "fennex.installing", {releaseName(release)});
    dialog.release = release;
    return dialog;
}

UpdateDialog UpdateDialog::afterInstall(const Release& release, const FennexUpdater::InstallOutcome& outcome)
{
    using Reason = FennexUpdater::NotInstalled::Reason;
    if (std::holds_alternative<FennexUpdater::Installed>(outcome)) {
        UpdateDialog dialog = make(Phase::installed, "fennex.installed", {releaseName(release)});
        dialog.release = release;
        return dialog;
    }
    const auto& refused = std::get<FennexUpdater::NotInstalled>(outcome);
    // Stays in place for noEnclosure and failed, which have no key of their own; the outcome's
    // message goes along as the detail.
    std::string_view key = "fennex.not_installed";
    switch (refused.reason) {
    case Reason::noPublicKey:
        // Shares the key afterCheck() uses without a public key, so both places must pass the same
        // single argument.
        key = "fennex.update_available_unverifiable";
        break;
    case Reason::badSignature:
        key = "fennex.not_installed_signature";
        break;
    case Reason::noEnclosure:
    case Reason::failed:
        break;
    }
    UpdateDialog dialog = make(Phase::notInstalled, key, {releaseName(release)});
    dialog.detail = refused.message;
    dialog.release = release;
    return dialog;
}

// The number is how many arguments go with the key: 1 where a function above passes releaseName(),
// else 0. A key added or changed above must be matched here.
std::vector<std::pair<std::string_view, std::size_t>> UpdateDialog::keys()
{
    return {{titleKey, 0},
            {installKey, 0},
            {closeKey, 0},
            {"fennex.checking", 0},
            {"fennex.up_to_date", 0},
            {"fennex.check_failed", 0},
            {"fennex.update_available", 1},
            {"fennex.update_available_unverifiable", 1},
            {"fennex.installing", 1},
            {"fennex.installed", 1},
            {"fennex.not_installed", 1},
            {"fennex.not_installed_signature", 1}};
}
