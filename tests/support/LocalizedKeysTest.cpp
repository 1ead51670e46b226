/*
 * Checks the slot finder alone, without any resource bundle.
 */
#include "LocalizedKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(LocalizedKeysTest, FindsEachFormatSlotInOrder)
{
    struct Case {
        std::string text;
        std::vector<std::string> slots;
    };
    // "%2$@ before %1$@" gives "%2$@" first: the order is that of the text, not of the slot
    // numbers.
    const std::vector<Case> cases = {
        {"no slots, 100% sure", {}},
        {"%@ and %d", {"%@", "%d"}},
        {"%2$@ before %1$@", {"%2$@", "%1$@"}},
        {"%ld files of %s", {"%ld", "%s"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TestSupport::formatSlots(c.text), c.slots);
    }
}

}  // namespace
