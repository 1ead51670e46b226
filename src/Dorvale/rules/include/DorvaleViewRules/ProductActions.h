#pragma once

#include "DorvaleViewRules/ChipColor.h"

#include "DorvaleCore/CatalogShelfPolicy.h"
#include "DorvaleCore/SoftwareProductRow.h"

#include <string_view>
#include <vector>

/// What a store product's list row, grid card, context menu and detail header offer,
/// from its status, its bundle and the operations running for it.
namespace DorvaleViewRules::ProductActions {

enum class Action { details, open, update, remove, install };

/// The action area. `installing`/`updating`: the model runs that operation for the
/// product now; they come before the status.
enum class Area {
    installing,  ///< progress and "status.installing"
    updating,    ///< progress and "status.updating"
    installed,   ///< buttons (list: open, update when possible, delete; card: see `cardButtons`)
    install,     ///< the install button
    noBundle,    ///< "status.no_bundle"
};
[[nodiscard]] Area area(const DorvaleCore::SoftwareProductRow& product, bool installing, bool updating);

/// The list row's buttons after the details button, in order; empty for a progress or
/// note area.
[[nodiscard]] std::vector<Action> rowButtons(const DorvaleCore::SoftwareProductRow& product, bool installing,
                                             bool updating);
/// The card's buttons, in order: update and open side by side (an update with a bundle),
/// one wide open, one wide install, or none.
[[nodiscard]] std::vector<Action> cardButtons(const DorvaleCore::SoftwareProductRow& product, bool installing,
                                              bool updating);
/// The card's context menu: details; for an installed product open, update (with a
/// bundle), then delete after a divider. Running operations are not looked at.
[[nodiscard]] std::vector<Action> cardMenu(const DorvaleCore::SoftwareProductRow& product);
/// The detail sheet's action group before its inquiry button: open and update (an
/// update with a bundle) when installed, install, or none (the no-bundle note).
[[nodiscard]] std::vector<Action> detailButtons(const DorvaleCore::SoftwareProductRow& product);

/// The name the views know an action by: "details", "open", "update", "delete", "install".
[[nodiscard]] std::string_view actionName(Action action);
[[nodiscard]] std::string_view titleKey(Action action);
/// The accessibility template, one slot for the product's name.
[[nodiscard]] std::string_view accessibilityKey(Action action);

/// A state chip: its text's localization key and its colour. (The runtime chip that
/// stands before it is `SoftwareCatalog::runtimeLabel` in purple.)
struct Chip {
    std::string_view key;
    ChipColor color;

    bool operator==(const Chip&) const = default;
};
/// The state chip of rows and cards: "action.update" orange for an update, else
/// "status.installed" green when installed, else none.
[[nodiscard]] std::vector<Chip> stateChips(const DorvaleCore::SoftwareProductRow& product);
/// The list row's development chip: a bundle the shelf policy does not sell.
[[nodiscard]] bool showsDevelopmentChip(const DorvaleCore::SoftwareProductRow& product,
                                        const DorvaleCore::CatalogShelfPolicy& policy);
/// The detail sheet's status chip: installed green, update orange, else "status.not_installed".
[[nodiscard]] Chip detailStatusChip(const DorvaleCore::SoftwareProductRow& product);

}  // namespace DorvaleViewRules::ProductActions
