/*
 * Pins which actions a software product offers in its list row, its card, the card's menu and the
 * detail view, and which chips describe it. Product status, bundle availability and the two
 * running flags are the inputs. Area, row and card take the flags into account; menu and detail
 * receive the product alone. The results are ordered lists, so the position of a button is part of
 * the expectation.
 */
#include "DorvaleViewRules/ProductActions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace DorvaleViewRules;
using DorvaleCore::SoftwareProductRow;
using Area = ProductActions::Area;

namespace {

// The id matters beyond being a label: the policy check further down looks the product up under
// "42". Fields not set here, such as runtime, keep their defaults.
SoftwareProductRow product(std::string status, bool bundle)
{
    SoftwareProductRow row;
    row.productId = 42;
    row.name = "Notes";
    row.status = std::move(status);
    row.bundleAvailable = bundle;
    return row;
}

}  // namespace

TEST(ProductActionsTest, RowsCardsMenusAndTheDetailOfferWhatTheStateAllows)
{
    using A = ProductActions::Action;
    struct Case {
        const char* name;
        SoftwareProductRow product;
        bool installing;
        bool updating;
        Area area;
        // Row and card order differ on purpose of the table: with an update ready the row starts
        // with open, the card with update.
        std::vector<A> row;
        std::vector<A> card;
        std::vector<A> menu;
        std::vector<A> detail;
    };
    // Installing outranks updating, and both outrank the status. While either runs, row and card
    // have no buttons. An update without a bundle loses its update action in all four places, yet
    // an installed product without one can still be opened and removed. Statuses are
    // case-sensitive, so "Installed" is unknown and lands in noBundle even though a bundle exists.
    const std::vector<Case> cases{
        {"installing wins over an installed status", product("installed", true), true, false, Area::installing, {}, {},
         {A::details, A::open, A::remove}, {A::open}},
        {"both running shows installing", product("notInstalled", true), true, true, Area::installing, {}, {},
         {A::details}, {A::install}},
        {"updating", product("updateAvailable", true), false, true, Area::updating, {}, {},
         {A::details, A::open, A::update, A::remove}, {A::open, A::update}},
        {"update with a bundle", product("updateAvailable", true), false, false, Area::installed,
         {A::open, A::update, A::remove}, {A::update, A::open}, {A::details, A::open, A::update, A::remove},
         {A::open, A::update}},
        {"update without a bundle", product("updateAvailable", false), false, false, Area::installed,
         {A::open, A::remove}, {A::open}, {A::details, A::open, A::remove}, {A::open}},
        {"installed", product("installed", false), false, false, Area::installed, {A::open, A::remove}, {A::open},
         {A::details, A::open, A::remove}, {A::open}},
        {"installable", product("notInstalled", true), false, false, Area::install, {A::install}, {A::install},
         {A::details}, {A::install}},
        {"no bundle", product("notInstalled", false), false, false, Area::noBundle, {}, {}, {A::details}, {}},
        {"unknown status with a bundle", product("Installed", true), false, false, Area::noBundle, {}, {},
         {A::details}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProductActions::area(c.product, c.installing, c.updating), c.area);
        EXPECT_EQ(ProductActions::rowButtons(c.product, c.installing, c.updating), c.row);
        EXPECT_EQ(ProductActions::cardButtons(c.product, c.installing, c.updating), c.card);
        // No running flags are passed here, which is why the "installing" row still expects open
        // in the menu and in the detail view.
        EXPECT_EQ(ProductActions::cardMenu(c.product), c.menu);
        EXPECT_EQ(ProductActions::detailButtons(c.product), c.detail);
    }
}

TEST(ProductActionsTest, ChipsAndKeys)
{
    using A = ProductActions::Action;
    using C = ProductActions::Chip;
    // The chip follows the status alone: an update is announced even when no bundle is there to
    // install it.
    EXPECT_EQ(ProductActions::stateChips(product("updateAvailable", false)),
              (std::vector<C>{{"action.update", ChipColor::orange}}));
    EXPECT_EQ(ProductActions::stateChips(product("installed", false)),
              (std::vector<C>{{"status.installed", ChipColor::green}}));
    EXPECT_TRUE(ProductActions::stateChips(product("notInstalled", true)).empty());
    EXPECT_TRUE(ProductActions::stateChips(product("other", true)).empty());

    EXPECT_EQ(ProductActions::detailStatusChip(product("installed", true)), (C{"status.installed", ChipColor::green}));
    EXPECT_EQ(ProductActions::detailStatusChip(product("updateAvailable", true)), (C{"action.update", ChipColor::orange}));
    // Unlike stateChips, which returns an empty list for an unknown status, the detail view needs
    // one chip and falls back to "not installed".
    EXPECT_EQ(ProductActions::detailStatusChip(product("weird", true)), (C{"status.not_installed", ChipColor::secondary}));

    SoftwareProductRow cli = product("notInstalled", true);
    cli.runtime = "rust-cli";
    DorvaleCore::CatalogShelfPolicy policy;
    EXPECT_TRUE(ProductActions::showsDevelopmentChip(cli, policy));
    cli.bundleAvailable = false;
    EXPECT_FALSE(ProductActions::showsDevelopmentChip(cli, policy)) << "never without a bundle";
    // The policy is keyed by the product id as decimal text. The bundle is made available again in
    // the next step, so the sellable entry is the only thing left that can hide the chip.
    policy.sellableByProductId = {{"42", true}};
    cli.bundleAvailable = true;
    EXPECT_FALSE(ProductActions::showsDevelopmentChip(cli, policy));

    // The enumerator and its outward name differ: remove is called "delete" in the action name and
    // in the title key.
    EXPECT_EQ(ProductActions::actionName(A::remove), "delete");
    EXPECT_EQ(ProductActions::titleKey(A::remove), "action.delete");
    // The spoken form uses a separate key whose text takes one slot, as the key table in
    // LocalizedTest.cpp lists it.
    EXPECT_EQ(ProductActions::accessibilityKey(A::install), "common.install_named");
}
