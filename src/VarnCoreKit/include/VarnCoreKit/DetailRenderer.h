#pragma once

#include <string>
#include <string_view>
#include <vector>

/// Turns a product page's references to the store's content assets into paths next to
/// the page: every quoted value holding "content-assets/<path>" (same quote at both ends).
namespace VarnCoreKit::DetailRenderer {

/// The quoted reference, 40 characters: group 1 the quote, group 3 the asset path.
inline constexpr std::string_view pattern = R"((["'])([^"']*?content-assets/([^"']+))\1)";

/// The asset paths referenced, each once, in order of first appearance, verbatim.
[[nodiscard]] std::vector<std::string> extractAssetPaths(std::string_view html);

/// The page with each reference replaced by the same quote, "./", the path and the quote;
/// every other byte kept as it was.
[[nodiscard]] std::string rewrite(std::string_view html);

}  // namespace VarnCoreKit::DetailRenderer
