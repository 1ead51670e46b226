/*
 * Checks the keyword tests that mark a product as an AI or developer tool, and the grouping of
 * library rows into titled sections. row() builds the input and layout() flattens the sections
 * into short strings, so an expected value shows titles, shelf order and ids together. Each test
 * walks a table of named cases.
 */
#include "VarnCoreKit/LibrarySection.h"
#include "VarnCoreKit/ProductTraits.h"

#include <gtest/gtest.h>

using namespace VarnCoreKit;

namespace {

// Runtime and platforms default to nothing, so a case that leaves them out can match a keyword
// through its name alone, as "Git Tool" does for Developer.
LibraryRow row(std::int64_t id, std::string name, LibraryStatus status, std::optional<std::string> runtime = {},
               std::vector<std::string> platforms = {})
{
    LibraryRow result;
    result.item.product.id = id;
    result.item.product.name = std::move(name);
    result.item.product.runtime = std::move(runtime);
    result.item.product.platforms = std::move(platforms);
    result.status = status;
    return result;
}

/// "Title: id id …" per section.
std::vector<std::string> layout(const std::vector<LibrarySection>& sections)
{
    // A section without rows would show up as a bare "Title:", so the expected lists also prove
    // that empty shelves are left out.
    std::vector<std::string> lines;
    for (const LibrarySection& section : sections) {
        std::string line = section.title + ":";
        for (const LibraryRow& r : section.rows) {
            line += ' ';
            line += std::to_string(r.id());
        }
        lines.push_back(line);
        // A non-fatal check, because the ASSERT macros cannot be used in a function that returns a
        // value.
        EXPECT_EQ(section.id(), section.title);
    }
    return lines;
}

TEST(ProductTraitsTest, KeywordTable)
{
    using enum LibraryStatus;
    struct Case {
        const char* name;
        LibraryRow row;
        bool ai;
        bool developer;
    };
    // Keywords match inside words and in any case: "email" contains "ai", "Barcode" and "VSCode"
    // contain "code".
    const std::vector<Case> cases{
        {"agent runtime, any case", row(1, "Helper", notInstalled, "Agent SDK"), true, false},
        {"name is not tested for AI", row(2, "Claude Desk", notInstalled, std::nullopt, {"mac"}), false, false},
        {"platform email contains ai", row(3, "Mailer", notInstalled, std::nullopt, {"email"}), true, false},
        {"name contains code", row(4, "Barcode Reader", notInstalled), false, true},
        {"runtime CLI", row(5, "Thing", notInstalled, "CLI"), false, true},
        {"platform vscode", row(6, "Ext", notInstalled, std::nullopt, {"VSCode"}), false, true},
        {"nothing", row(7, "Photo", notInstalled, "native", {"mac"}), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both traits are checked on each row, so a keyword that leaks from one into the other
        // shows up.
        EXPECT_EQ(ProductTraits::isAITool(c.row.item.product), c.ai);
        EXPECT_EQ(ProductTraits::isDeveloperTool(c.row.item.product), c.developer);
    }
}

TEST(LibrarySectionTest, GroupingTable)
{
    using enum LibraryStatus;
    struct Case {
        const char* name;
        std::vector<LibraryRow> rows;
        std::vector<std::string> expected;
    };
    // Shelf order is fixed whatever the input order: ids 1 to 5 come out as 4, 5, 2, 3, 1. Earlier
    // shelves claim a product first, so id 1 with an update does not appear again under Installed.
    // Repeats within one shelf stay, which gives "1 1".
    const std::vector<Case> cases{
        {"empty", {}, {}},
        {"plain rows keep their order", {row(3, "C", notInstalled), row(1, "A", notInstalled)}, {"More Apps: 3 1"}},
        {"update wins over AI", {row(1, "Bot", updateAvailable, "agent")}, {"Updates: 1"}},
        {"every shelf",
         {row(1, "Photo", notInstalled), row(2, "Bot", notInstalled, "agent"), row(3, "Git Tool", notInstalled),
          row(4, "Old", updateAvailable), row(5, "Have", installed)},
         {"Updates: 4", "Installed: 5", "AI Tools: 2", "Developer: 3", "More Apps: 1"}},
        {"a product taken earlier is placed nowhere else", {row(1, "A", updateAvailable), row(1, "A", installed)},
         {"Updates: 1"}},
        {"same product twice on one shelf", {row(1, "A", installed), row(1, "A", installed)}, {"Installed: 1 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(layout(LibrarySection::make(c.rows)), c.expected);
    }
}

}  // namespace
