/*
 * Follows work in progress per product: beginning work hands out a token, the label turns a
 * product's open tokens into one text, and ending work needs both the product and its token. The
 * first test drives a single book through overlapping work on two products, so its steps build on
 * one another and end at a book equal to a new one.
 */
#include "VarnCoreKit/ProductActivityBook.h"

#include "TempHome.h"

#include "LocalizationKit/CLILocalization.h"

#include <gtest/gtest.h>

using namespace VarnCoreKit;

namespace {

TEST(ProductActivityBookTest, TokensLabelsAndBusy)
{
    ProductActivityBook book;
    EXPECT_FALSE(book.isBusy());
    EXPECT_EQ(book.label(1), std::nullopt);

    const std::string install = book.begin(1, "Installing");
    EXPECT_TRUE(book.isBusy());
    EXPECT_EQ(book.label(1), "Installing");
    EXPECT_EQ(book.label(2), std::nullopt);

    // With two tokens open on product 1 the label is neither text but the localized count, here 2.
    const std::string open = book.begin(1, "Opening");
    EXPECT_NE(open, install);
    EXPECT_EQ(book.label(1), LocalizationKit::CLILocalization::format("ProductActivityBook.return", {"2"}));

    const std::string other = book.begin(2, "Removing");
    // The copy proves that mismatched calls change nothing at all, not just the label.
    const ProductActivityBook before = book;
    book.end(1, other);  // a token of another product
    book.end(3, install);
    book.end(1, "not-a-token");
    EXPECT_EQ(book, before);

    book.end(1, install);
    EXPECT_EQ(book.label(1), "Opening");
    book.end(1, install);  // twice
    EXPECT_EQ(book.label(1), "Opening");

    book.end(1, open);
    EXPECT_FALSE(book.entries.contains(1)) << "the last token takes the entry with it";
    EXPECT_TRUE(book.isBusy());
    book.end(2, other);
    EXPECT_FALSE(book.isBusy());
    EXPECT_EQ(book, ProductActivityBook{});
}

TEST(ProductActivityBookTest, CountTextNamesTheNumberOfTokens)
{
    TestSupport::TempHome home;
    ProductActivityBook book;
    for (const char* label : {"a", "b", "c"}) {
        (void)book.begin(5, label);
    }
    EXPECT_EQ(book.label(5), LocalizationKit::CLILocalization::format("ProductActivityBook.return", {"3"}));
}

}  // namespace
