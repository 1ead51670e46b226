#pragma once

#include <optional>
#include <string>
#include <string_view>

// The check of an unpacked tree before it replaces anything. It fails closed: every item
// is visited, hidden ones and those inside hidden folders included, and a folder that
// cannot be listed or an item that cannot be inspected fails the check.
namespace VarnCoreKit::ExtractedTreeCheck {

/// Throws DownloadError for an item outside the root, a symbolic link with an absolute
/// target, or one that leads outside the root (judged both lexically and as the kernel
/// would follow it); PlatformKit::FileError when the tree cannot be read.
void validate(const std::string& root);

/// "." and ".." removed lexically, no link resolved; relative paths are made absolute
/// against the current folder first.
[[nodiscard]] std::string lexicallyStandardized(std::string_view path);

/// Where a path leads when every existing symbolic link on the way is followed, as the
/// kernel does (a ".." after a link goes to the parent of the link's target). A missing
/// component is taken as a plain folder, as if it existed. Absent for a link loop.
[[nodiscard]] std::optional<std::string> resolvedLikeKernel(std::string_view path);

}  // namespace VarnCoreKit::ExtractedTreeCheck
