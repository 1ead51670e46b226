#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace TestSupport {

/// A localization key and how many format slots ("%@", "%1$@", "%d" …) its texts hold.
struct LocalizedKey {
    const char* name;
    std::size_t slotCount;
};

/// The slots of a text, in order.
[[nodiscard]] std::vector<std::string> formatSlots(const std::string& text);

/// Every key has a text of its own, with exactly its slot count, in both the Korean and
/// the English tables of the resource bundle folder (its ko.lproj and en.lproj).
void expectKoreanAndEnglishTexts(const std::string& bundleFolder, const std::vector<LocalizedKey>& keys);

}  // namespace TestSupport
