#include "VarnCoreKit/ProgramSlug.h"

#include "PlatformKit/Text.h"
#include "PlatformKit/Unicode.h"

#include <cctype>
#include <functional>

using namespace VarnCoreKit;

namespace {

// A character is kept only when it is one ASCII scalar: "é" composed or as "e" with a
// combining accent, and "1" with a keycap mark, are one character each and not ASCII.
bool isASCIILetterOrDigit(std::string_view character)
{
    return character.size() == 1 && std::isalnum(static_cast<unsigned char>(character.front())) != 0;
}

// Walks the text by the lengths that `characterLength` gives and makes each run of
// characters other than ASCII letters and digits one "-", trimmed at both ends.
std::string collapse(std::string_view text, const std::function<std::size_t(std::string_view)>& characterLength)
{
    std::string slug;
    bool lastWasRun = false;
    while (!text.empty()) {
        const std::string_view character = text.substr(0, std::max<std::size_t>(1, characterLength(text)));
        text.remove_prefix(character.size());
        if (isASCIILetterOrDigit(character)) {
            slug += character.front();
            lastWasRun = false;
        } else if (!lastWasRun) {
            slug += '-';
            lastWasRun = true;
        }
    }
    const std::size_t first = slug.find_first_not_of('-');
    if (first == std::string::npos) {
        return {};
    }
    return slug.substr(first, slug.find_last_not_of('-') - first + 1);
}

std::string slugOf(std::string_view name)
{
    try {
        return collapse(PlatformKit::lowercased(name),
                        [](std::string_view rest) { return PlatformKit::graphemePrefix(rest, 1).size(); });
    } catch (const PlatformKit::UnicodeError&) {
        // Without ICU's data: byte by byte, which still keeps exactly the ASCII letters
        // and digits; only a letter carrying a combining mark is then kept too.
        return collapse(PlatformKit::asciiLowercased(name), [](std::string_view) { return std::size_t{1}; });
    }
}

}  // namespace

std::string ProgramSlug::make(std::int64_t id, std::string_view name)
{
    const std::string slug = slugOf(name);
    return slug.empty() ? std::to_string(id) : std::to_string(id) + "-" + slug;
}
