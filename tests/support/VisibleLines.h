#pragma once

#include <gtest/gtest.h>

#include <string>

namespace TestSupport {

/// Whether text captured from standard error is whole lines (each ended by a line feed)
/// that the one-line terminal rule leaves as they are, and holds `shown`, the visible
/// form of the hostile text the test put in.
[[nodiscard]] testing::AssertionResult showsOnlyVisibleLines(const std::string& printed, const std::string& shown);

}  // namespace TestSupport
