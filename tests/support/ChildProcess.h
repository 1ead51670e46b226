#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace TestSupport {

/// Runs the body in a forked child of the test process and returns what it returned.
/// For libraries that read the environment once per process (GLib's HOME and data
/// folder): each child reads the test's own temporary home afresh. An exception in the
/// body, or a child that ends otherwise, fails the test and gives an empty text.
std::string inChildProcess(const std::function<std::string()>& body);

struct ChildOutcome {
    bool endedInTime = false;     ///< the child ended by itself before the deadline
    std::string output{};         ///< what the body answered, or the text of what it threw
    std::uint64_t peakBytes = 0;  ///< the most memory the body held at once
    double seconds = 0;           ///< how long the child ran
};

/// Runs the body in a forked child (so neither its memory, its limits nor a hang reach the
/// test process), kills it at the deadline, and measures the most memory the body held
/// at once beyond what the child started with. Under AddressSanitizer that is the heap
/// the body allocated (ours and the libraries'), counted through the sanitizer's
/// allocation hooks: the sanitizer's own redzones, shadow and quarantine of freed blocks
/// would otherwise dwarf it. Without the sanitizer it is the growth of the resident set.
[[nodiscard]] ChildOutcome measuredInChild(const std::function<std::string()>& body,
                                           std::chrono::seconds deadline);

}  // namespace TestSupport
