/*
 * Decides which buttons, menu entries and chips a product row gets, from the row's own state and
 * two flags for work in progress. area() ranks these into a single state, and rowButtons() and
 * cardButtons() switch on it. cardMenu() and detailButtons() take no progress flags and ask the
 * row directly, so their lists don't change because an install is running. The remaining functions
 * map an action to its keys or pick chips; nothing is remembered between calls.
 */
#include "DorvaleViewRules/ProductActions.h"

using namespace DorvaleViewRules;
using DorvaleCore::SoftwareProductRow;

ProductActions::Area ProductActions::area(const SoftwareProductRow& product, bool installing, bool updating)
{
    // Work in progress outranks what the row says: an installed product that is being updated
    // gives updating, and with both flags set installing wins.
    if (installing) {
        return Area::installing;
    }
    if (updating) {
        return Area::updating;
    }
    if (product.installed()) {
        return Area::installed;
    }
    return product.canInstall() ? Area::install : Area::noBundle;
}

// The order of the returned list matters to callers: an installed product with an update gives
// open, update, remove here, while cardButtons() puts update first and leaves remove to
// cardMenu().
std::vector<ProductActions::Action> ProductActions::rowButtons(const SoftwareProductRow& product, bool installing,
                                                               bool updating)
{
    switch (area(product, installing, updating)) {
    case Area::installed:
        if (product.canUpdate()) {
            return {Action::open, Action::update, Action::remove};
        }
        return {Action::open, Action::remove};
    case Area::install:
        return {Action::install};
    case Area::installing:
    case Area::updating:
    case Area::noBundle:
        return {};
    }
    return {};
}

std::vector<ProductActions::Action> ProductActions::cardButtons(const SoftwareProductRow& product, bool installing,
                                                                bool updating)
{
    switch (area(product, installing, updating)) {
    case Area::installed:
        if (product.canUpdate()) {
            return {Action::update, Action::open};
        }
        return {Action::open};
    case Area::install:
        return {Action::install};
    case Area::installing:
    case Area::updating:
    case Area::noBundle:
        return {};
    }
    return {};
}

std::vector<ProductActions::Action> ProductActions::cardMenu(const SoftwareProductRow& product)
{
    if (!product.installed()) {
        return {Action::details};
    }
    if (product.canUpdate()) {
        return {Action::details, Action::open, Action::update, Action::remove};
    }
    return {Action::details, Action::open, Action::remove};
}

std::vector<ProductActions::Action> ProductActions::detailButtons(const SoftwareProductRow& product)
{
    if (product.installed()) {
        // Both arms name the vector type because a conditional expression can't choose between
        // bare brace lists.
        return product.canUpdate() ? std::vector<Action>{Action::open, Action::update} : std::vector<Action>{Action::open};
    }
    return product.canInstall() ? std::vector<Action>{Action::install} : std::vector<Action>{};
}

std::string_view ProductActions::actionName(Action action)
{
    switch (action) {
    case Action::details:
        return "details";
    case Action::open:
        return "open";
    case Action::update:
        return "update";
    case Action::remove:
        // The name differs from the enumerator, so code matching on names must look for "delete",
        // as titleKey() also does.
        return "delete";
    case Action::install:
        return "install";
    }
    return "";
}

std::string_view ProductActions::titleKey(Action action)
{
    switch (action) {
    case Action::details:
        return "action.details";
    case Action::open:
        return "action.open";
    case Action::update:
        return "action.update";
    case Action::remove:
        return "action.delete";
    case Action::install:
        return "action.install";
    }
    return "";
}

std::string_view ProductActions::accessibilityKey(Action action)
{
    switch (action) {
    case Action::details:
        return "common.details_named";
    case Action::open:
        return "common.open_named";
    case Action::update:
        return "common.update_named";
    case Action::remove:
        return "common.delete_named";
    case Action::install:
        return "common.install_named";
    }
    return "";
}

std::vector<ProductActions::Chip> ProductActions::stateChips(const SoftwareProductRow& product)
{
    // Tested before installed(), so the update chip replaces the installed one and a row never
    // carries both.
    if (product.updateAvailable()) {
        return {{"action.update", ChipColor::orange}};
    }
    if (product.installed()) {
        return {{"status.installed", ChipColor::green}};
    }
    return {};
}

bool ProductActions::showsDevelopmentChip(const SoftwareProductRow& product,
                                          const DorvaleCore::CatalogShelfPolicy& policy)
{
    // Marks a row that has a bundle the policy won't sell; a row without a bundle gets no such
    // chip, whatever the policy says.
    return product.bundleAvailable && !policy.isSellable(product.runtime, product.productId);
}

ProductActions::Chip ProductActions::detailStatusChip(const SoftwareProductRow& product)
{
    // Compares the status text exactly, so any other value, an empty one included, ends at the
    // not-installed chip below.
    if (product.status == "installed") {
        return {"status.installed", ChipColor::green};
    }
    if (product.status == "updateAvailable") {
        return {"action.update", ChipColor::orange};
    }
    return {"status.not_installed", ChipColor::secondary};
}
