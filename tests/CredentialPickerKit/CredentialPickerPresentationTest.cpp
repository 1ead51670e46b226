/*
 * Checks how a picker model is turned into what the view shows: one block, its options, a message,
 * a status row and whether a search field appears. Most tests load a model over a fake vault and
 * inspect the snapshot taken from it. The last test covers the separate object that decides which
 * selection changes are passed on to the owner, where the order of appearing and changing matters.
 */
#include "CredentialPickerKit/CredentialPickerPresentation.h"

#include "FakeVessraAccessClient.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

using namespace CredentialPickerKit;
using Block = CredentialPickerPresentation::Block;
using VessraClientKit::VessraCard;
using VessraTesting::FakeVessraAccessClient;

namespace {

// Runs during static initialization, and the last argument makes it replace a locale that the
// machine has already set.
[[maybe_unused]] const bool presentationCollation = setenv("LC_ALL", "C.UTF-8", 1) == 0;

// With no host in the hint, the kind alone decides which of the numbered cards fit.
const CredentialHint plainStoreHint{.kind = "apiToken", .host = std::nullopt, .purpose = "Varn"};

// Numbers start at 0 and are padded to two digits, so sorting by name gives numeric order up to
// 99; without the padding "Card 10" would come before "Card 2".
std::vector<VessraCard> numberedCards(int count, const std::string& kind = "apiToken")
{
    std::vector<VessraCard> cards;
    for (int index = 0; index < count; ++index) {
        // Appended, not prefixed: g++ 12 takes a prefixed temporary for an overlapping copy
        // (-Wrestrict) at -O2.
        std::string number = index < 10 ? "0" : "";
        number += std::to_string(index);
        cards.push_back(VessraCard{.id = "card-" + number, .name = "Card " + number, .kind = kind});
    }
    return cards;
}

// The model is local and gone when this returns, so the presentation has to hold its own copies of
// everything it shows.
CredentialPickerPresentation presentationAfterLoad(FakeVessraAccessClient& vault, const std::string& selected = "")
{
    CredentialPickerModel model("", selected, plainStoreHint, vault);
    model.load();
    return CredentialPickerPresentation::of(model);
}

}  // namespace

TEST(CredentialPickerPresentationTest, EveryStateHasItsBlock)
{
    FakeVessraAccessClient vault;
    {
        CredentialPickerModel model("", "", plainStoreHint, vault);
        EXPECT_EQ(CredentialPickerPresentation::of(model).block, Block::loading);  // idle shows the loading row
    }
    vault.failCredentials = true;
    const auto unavailable = presentationAfterLoad(vault);
    EXPECT_EQ(unavailable.block, Block::vaultUnavailable);
    EXPECT_EQ(unavailable.message, "Vessra CLI 실패(127): vessra: not found");  // the client's own message

    // The failure switch is still on from above, so replacing the error is enough. The markup must
    // come through as it is, neither escaped nor stripped.
    vault.error = [] { throw std::runtime_error("disk <b>full</b>"); };
    const auto failed = presentationAfterLoad(vault);
    EXPECT_EQ(failed.block, Block::failed);
    EXPECT_EQ(failed.message, "disk <b>full</b>");

    vault.failCredentials = false;
    vault.cardList = numberedCards(3, "password");  // none passes the hint
    const auto empty = presentationAfterLoad(vault);
    EXPECT_EQ(empty.block, Block::empty);
    // Not even the "none" option is offered in the empty block, but the link for creating a
    // credential remains.
    EXPECT_TRUE(empty.options.empty());
    EXPECT_TRUE(empty.newCredentialURL.has_value());

    // A chosen card brings the whole block back although nothing matches.
    const auto chosen = presentationAfterLoad(vault, "card-01");
    EXPECT_EQ(chosen.block, Block::cards);
    // The "none" option leads with an empty id. Of the three cards only the chosen one is listed,
    // because the hint turns the others away.
    EXPECT_EQ(chosen.options, (std::vector<CredentialPickerPresentation::Option>{{"", "선택 안 함", ""},
                                                                                {"card-01", "Card 01", ""}}));
}

TEST(CredentialPickerPresentationTest, SearchFieldFromFortyOneCards)
{
    FakeVessraAccessClient vault;
    vault.cardList = numberedCards(40);
    const auto forty = presentationAfterLoad(vault);
    // The limit counts cards, not options: 40 cards already make 41 options and still show no
    // search field.
    EXPECT_FALSE(forty.showsSearchField);
    EXPECT_EQ(forty.options.size(), 41u);  // the none option and 40 cards
    vault.cardList = numberedCards(41);
    EXPECT_TRUE(presentationAfterLoad(vault).showsSearchField);
}

TEST(CredentialPickerPresentationTest, StatusRowOnlyForALoadedChosenCard)
{
    FakeVessraAccessClient vault;
    vault.cardList = numberedCards(2);
    vault.cardList[1].secretStored = true;
    EXPECT_EQ(presentationAfterLoad(vault, "card-01").statusRow,
              (CredentialPickerPresentation::StatusRow{true, "vessra-local"}));
    EXPECT_EQ(presentationAfterLoad(vault, "card-00").statusRow,
              (CredentialPickerPresentation::StatusRow{false, "vessra-local"}));  // unknown counts as not set
    // The two cards that fit keep the list on screen, while an id that matches none of them has no
    // status to report.
    const auto missing = presentationAfterLoad(vault, "gone");
    EXPECT_EQ(missing.block, Block::cards);
    EXPECT_EQ(missing.statusRow, std::nullopt);
}

TEST(CredentialPickerPresentationTest, OnlyLaterChoicesAreReportedTrimmed)
{
    std::vector<std::string> reported;
    // The callback writes into the vector above, which therefore has to outlive the selection
    // object.
    CredentialPickerSelection selection([&](const std::string& id) { reported.push_back(id); });
    selection.changed("before appearing");  // the view is not shown yet: nothing
    // Sets the value that later changes are compared with.
    selection.appeared("card-1");
    selection.changed("card-1");  // the first value is never reported
    selection.changed(" card-2\n");
    // Clearing the choice is a real change and is reported as an empty id.
    selection.changed("");
    selection.appeared("card-9");  // appearing again changes nothing
    EXPECT_EQ(reported, (std::vector<std::string>{"card-2", ""}));
}
