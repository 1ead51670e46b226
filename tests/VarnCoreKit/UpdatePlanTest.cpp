/*
 * Checks the plan that pairs installations with the folders they live in, matched by folder id. A
 * plan is made whole or not at all: an empty list of targets, or a target without its folder,
 * throws an error with a fixed message.
 */
#include "VarnCoreKit/UpdatePlan.h"

#include "VarnCoreKit/DownloadError.h"

#include <gtest/gtest.h>

using namespace VarnCoreKit;

namespace {

// The slug is simply the product id as text; these tests do not depend on it.
Installation installation(std::string folderId, std::int64_t productId)
{
    return Installation{.folderId = std::move(folderId), .productId = productId, .slug = std::to_string(productId)};
}

TEST(UpdatePlanTest, PairsEachInstallationWithItsFolder)
{
    const Folder a{.id = "A", .name = "a", .path = "/a"};
    const Folder b{.id = "B", .name = "b", .path = "/b"};
    const Folder unused{.id = "C", .name = "c", .path = "/c"};
    // Targets keep the order of the installations, B before A, although the folders come as A, C,
    // B; folder C has no installation and adds nothing.
    const UpdatePlan plan = UpdatePlan::make({installation("B", 1), installation("A", 1)}, {a, unused, b});
    EXPECT_EQ(plan.targets, (std::vector<UpdateTarget>{{installation("B", 1), b}, {installation("A", 1), a}}));
}

TEST(UpdatePlanTest, FailuresTable)
{
    const Folder a{.id = "A", .name = "a", .path = "/a"};
    struct Case {
        const char* name;
        std::vector<Installation> targets;
        std::vector<Folder> folders;
        std::string message;
    };
    // In the second row product 3 has its folder, so the message names 7, the first without one,
    // and not 9.
    const std::vector<Case> cases{
        {"nothing to do", {}, {a}, "no update targets"},
        {"first missing folder named", {installation("A", 3), installation("X", 7), installation("Y", 9)}, {a},
         "update target folder missing for product 7"},
        {"no folders at all", {installation("X", 7), installation("Y", 9)}, {},
         "update target folder missing for product 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            (void)UpdatePlan::make(c.targets, c.folders);
            FAIL();
        } catch (const DownloadError& error) {
            EXPECT_EQ(error.message(), c.message);
        }
    }
}

}  // namespace
