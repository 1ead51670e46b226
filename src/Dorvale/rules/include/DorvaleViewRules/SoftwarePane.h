#pragma once

#include <string>
#include <string_view>

/// The apps pane's body: which block stands under the banners, and what the sync-issue
/// block says.
namespace DorvaleViewRules::SoftwarePane {

/// Exactly one of these stands under the header, the note and the guest banner.
enum class Block {
    syncIssue,  ///< a failed load and no products
    catalogue,  ///< products, with or without an error of a later load
    empty,      ///< no products and no error
};
[[nodiscard]] Block block(bool hasProducts, bool hasError);

/// The sync-issue notice: its title key and symbol depend on the session; the
/// description is the error text, or "DorvaleHubSoftwarePane.string" around it when the
/// error is about the vault.
struct SyncIssue {
    std::string_view titleKey;
    std::string_view symbol;
    bool vaultDescription = false;  ///< fill "DorvaleHubSoftwarePane.string" with the error

    bool operator==(const SyncIssue&) const = default;
};
[[nodiscard]] SyncIssue syncIssue(bool signedIn, std::string_view error);

/// "Vessra" or "vault" anywhere in the text, in any letter case.
[[nodiscard]] bool mentionsVault(std::string_view error);

}  // namespace DorvaleViewRules::SoftwarePane
