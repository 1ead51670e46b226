/*
 * Sorts products by looking for keywords in their texts, ignoring case; one product can be both
 * kinds at once.
 */
#include "VarnCoreKit/ProductTraits.h"

#include "PlatformKit/Unicode.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

using namespace VarnCoreKit;

namespace {

bool containsAny(const std::string& text, std::initializer_list<std::string_view> keywords)
{
    // Only the text is folded, so the keywords must be written in lower case. They match inside
    // longer words too: "git" is found in "Digital".
    const std::string folded = PlatformKit::lowercased(text);
    return std::any_of(keywords.begin(), keywords.end(),
                       [&folded](std::string_view keyword) { return folded.find(keyword) != std::string::npos; });
}

}  // namespace

bool ProductTraits::isAITool(const LibraryProduct& product)
{
    if (product.runtime && containsAny(*product.runtime, {"agent"})) {
        return true;
    }
    return std::any_of(product.platforms.begin(), product.platforms.end(), [](const std::string& platform) {
        return containsAny(platform, {"codex", "claude", "gemini", "ai"});
    });
}

bool ProductTraits::isDeveloperTool(const LibraryProduct& product)
{
    // The spaces stop a keyword from matching across two fields: "Magi" and "Tauri" run together
    // would contain "git".
    std::string text = product.name + " " + product.runtime.value_or("");
    for (const std::string& platform : product.platforms) {
        text += " " + platform;
    }
    return containsAny(text, {"vscode", "code", "cli", "terminal", "git", "developer"});
}
