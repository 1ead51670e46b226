/*
 * Classifies code points by their ICU categories and properties, and cuts UTF-8 text into code
 * points or grapheme clusters. The classifying functions are plain lookups without state of their
 * own. Cluster splitting takes a short cut for plain ASCII and otherwise runs the calling thread's
 * break iterator over the text, with ICU failures thrown as UnicodeError. The clusters are views
 * into the caller's text, so that text must outlive them.
 */
#include "PlatformKit/CharacterClasses.h"

#include "PlatformKit/Unicode.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>

using namespace PlatformKit;

namespace {

// U_GET_GC_MASK gives the code point's category as a single bit, so one AND tests it against a
// whole group of categories, such as all kinds of letter.
bool inCategories(char32_t codePoint, std::uint32_t mask)
{
    return (U_GET_GC_MASK(static_cast<UChar32>(codePoint)) & mask) != 0;
}

// ICU calls do nothing when handed a status that already holds a failure, so one check can cover
// several calls in a row. Warnings are not failures and pass.
void check(UErrorCode status)
{
    if (U_FAILURE(status)) {
        throw UnicodeError(std::string("Unicode support failed (character boundaries): ") + u_errorName(status));
    }
}

// A break iterator is costly to open and not thread-safe: one per thread.
icu::BreakIterator& clusterIterator()
{
    thread_local std::unique_ptr<icu::BreakIterator> iterator;
    if (!iterator) {
        UErrorCode status = U_ZERO_ERROR;
        // The root locale keeps the boundaries the same whatever the user's language settings.
        iterator.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        check(status);
    }
    return *iterator;
}

}  // namespace

bool PlatformKit::isSeparatorCategory(char32_t codePoint)
{
    return inCategories(codePoint, U_GC_Z_MASK);
}

bool PlatformKit::isPunctuationCategory(char32_t codePoint)
{
    return inCategories(codePoint, U_GC_P_MASK);
}

bool PlatformKit::isLetterMarkOrNumberCategory(char32_t codePoint)
{
    return inCategories(codePoint, U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK);
}

std::string PlatformKit::keepingCodePoints(std::string_view text, const std::function<bool(char32_t)>& keep)
{
    std::string kept;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
    std::int32_t index = 0;
    while (index < length) {
        const std::int32_t start = index;
        UChar32 codePoint = 0;
        U8_NEXT(bytes, index, length, codePoint);
        // U8_NEXT has moved index past the sequence and gives a negative value for an ill-formed
        // one, which is dropped without asking keep. With a keep that takes letters, "aé1" is read
        // as bytes 0-1, 1-3 and 3-4 and gives "aé", copied in its original bytes.
        if (codePoint >= 0 && keep(static_cast<char32_t>(codePoint))) {
            kept.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(index - start)));
        }
    }
    return kept;
}

bool PlatformKit::isSymbolCategory(char32_t codePoint)
{
    return inCategories(codePoint, U_GC_S_MASK);
}

bool PlatformKit::isAlphabetic(char32_t codePoint)
{
    return u_hasBinaryProperty(static_cast<UChar32>(codePoint), UCHAR_ALPHABETIC) != 0;
}

bool PlatformKit::hasNumericType(char32_t codePoint)
{
    // Wider than the decimal digits: "½" has a numeric type too.
    return u_getIntPropertyValue(static_cast<UChar32>(codePoint), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

char32_t PlatformKit::firstCodePoint(std::string_view text)
{
    if (text.empty()) {
        return U'\uFFFD';
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    // No UTF-8 sequence is longer than four bytes, so the rest of the text need not be looked at.
    const auto length = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), 4));
    std::int32_t index = 0;
    UChar32 codePoint = 0;
    U8_NEXT(bytes, index, length, codePoint);
    return codePoint < 0 ? U'\uFFFD' : static_cast<char32_t>(codePoint);
}

std::vector<std::string_view> PlatformKit::graphemeClusters(std::string_view text)
{
    std::vector<std::string_view> clusters;
    if (text.empty()) {
        return clusters;
    }
    // ASCII without CR needs no iterator: every byte is a cluster of its own.
    bool plain = true;
    // CR is left out because CR LF together form one cluster; a single CR sends the whole text to
    // the iterator.
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\r') {
            plain = false;
            break;
        }
    }
    if (plain) {
        clusters.reserve(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            clusters.push_back(text.substr(i, 1));
        }
        return clusters;
    }
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) {
        throw UnicodeError("Text of " + std::to_string(text.size()) + " bytes is too long for Unicode processing");
    }
    UErrorCode status = U_ZERO_ERROR;
    UText utext = UTEXT_INITIALIZER;
    // Opened over UTF-8, the UText counts in bytes, so the iterator's boundaries serve directly as
    // offsets into text.
    utext_openUTF8(&utext, text.data(), static_cast<std::int64_t>(text.size()), &status);
    check(status);
    icu::BreakIterator& iterator = clusterIterator();
    // Must come before any move: the iterator is reused and may still refer to the text of an
    // earlier call.
    iterator.setText(&utext, status);
    // The UText is closed by hand on this path, since check throws and nothing else would release
    // it.
    if (U_FAILURE(status)) {
        utext_close(&utext);
        check(status);
    }
    std::int32_t start = iterator.first();
    // Each boundary ends one cluster and starts the next: "e" + U+0301 + "x" is four bytes with
    // boundaries 0, 3 and 4, giving a cluster of three bytes and one of one.
    for (std::int32_t end = iterator.next(); end != icu::BreakIterator::DONE; end = iterator.next()) {
        clusters.push_back(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
        start = end;
    }
    utext_close(&utext);
    return clusters;
}
