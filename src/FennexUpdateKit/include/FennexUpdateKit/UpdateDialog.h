#pragma once

#include "FennexUpdateKit/FennexUpdater.h"

#include "MarketingVersionKit/FennexAppcast.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace FennexUpdateKit {

/// What the update dialog shows at each step of a check and an install: one text key
/// with its values, the outside text under it (an error as the updater gave it, shown
/// verbatim), and whether it offers to install the release it names.
struct UpdateDialog {
    enum class Phase { checking, upToDate, updateAvailable, checkFailed, installing, installed, notInstalled };

    Phase phase = Phase::checking;
    std::string messageKey;
    std::vector<std::string> arguments;  ///< the key's slot values, in order
    std::string detail;                  ///< empty: no detail line
    /// The release the dialog names; the one an install takes.
    std::optional<MarketingVersionKit::FennexAppcast::Release> release;
    bool offersInstall = false;

    bool operator==(const UpdateDialog&) const = default;

    static constexpr std::string_view titleKey = "fennex.dialog_title";
    static constexpr std::string_view installKey = "fennex.install";
    static constexpr std::string_view closeKey = "fennex.close";

    [[nodiscard]] static UpdateDialog checking();
    /// A found release is offered for install only when the bundle declares a key to
    /// verify it by; otherwise the dialog only names it.
    [[nodiscard]] static UpdateDialog afterCheck(const FennexUpdater::CheckOutcome& outcome, bool hasPublicKey);
    [[nodiscard]] static UpdateDialog installing(const MarketingVersionKit::FennexAppcast::Release& release);
    [[nodiscard]] static UpdateDialog afterInstall(const MarketingVersionKit::FennexAppcast::Release& release,
                                                   const FennexUpdater::InstallOutcome& outcome);

    /// "<short version> (<build>)", or the build alone without a short version.
    [[nodiscard]] static std::string releaseName(const MarketingVersionKit::FennexAppcast::Release& release);
    /// Every key the dialog may show, with the number of values each takes.
    [[nodiscard]] static std::vector<std::pair<std::string_view, std::size_t>> keys();
};

}  // namespace FennexUpdateKit
