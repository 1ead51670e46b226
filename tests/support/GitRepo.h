#pragma once

#include <string>
#include <vector>

namespace TestSupport {

/// Runs /usr/bin/git in a fixture repository with a fixed test identity; fails the test
/// when git fails. Returns the output without white space at both ends.
std::string git(const std::string& repo, std::vector<std::string> arguments);

}  // namespace TestSupport
