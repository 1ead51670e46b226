#pragma once

#include "VarnCoreKit/LibraryProduct.h"

/// Keyword tests that sort store products onto the library's shelves. Each keyword
/// matches anywhere, letter case ignored.
namespace VarnCoreKit::ProductTraits {

/// A runtime containing "agent", or a platform containing "codex", "claude", "gemini"
/// or "ai". Name and description are not looked at.
[[nodiscard]] bool isAITool(const LibraryProduct& product);
/// Name, runtime and platforms (joined by blanks) containing "vscode", "code", "cli",
/// "terminal", "git" or "developer".
[[nodiscard]] bool isDeveloperTool(const LibraryProduct& product);

}  // namespace VarnCoreKit::ProductTraits
