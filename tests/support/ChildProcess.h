#pragma once

#include <functional>
#include <string>

namespace TestSupport {

/// Runs the body in a forked child of the test process and returns what it returned.
/// For libraries that read the environment once per process (GLib's HOME and data
/// folder): each child reads the test's own temporary home afresh. An exception in the
/// body, or a child that ends otherwise, fails the test and gives an empty text.
std::string inChildProcess(const std::function<std::string()>& body);

}  // namespace TestSupport
