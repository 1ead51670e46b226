/*
 * Wraps ICU for UTF-8 text: lower-casing, composition, letter search, locale-aware comparison and
 * counting or cutting by user-perceived character. Lengths pass through one check because ICU
 * takes 32-bit sizes, and ICU failures that stop an operation become UnicodeError. Comparison and
 * character boundaries draw on a collator and a break iterator kept per thread, so the references
 * the helpers return belong to the calling thread. The break iterator must be given its text
 * before each use, and that text must stay alive until the walk ends.
 */
#include "PlatformKit/Unicode.h"

#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <array>
#include <climits>
#include <cstdint>
#include <memory>

using namespace PlatformKit;

namespace {

// ICU reports through a status value instead of throwing. Warnings, such as a fallback to default
// locale data, are not failures and pass.
void check(UErrorCode status, const char* what)
{
    if (U_FAILURE(status)) {
        throw UnicodeError(std::string("Unicode support failed (") + what + "): " + u_errorName(status));
    }
}

// ICU indexes text with 32-bit integers.
std::int32_t checkedLength(std::string_view text)
{
    // A text of exactly 2147483647 bytes still passes; one more byte throws, where the cast below
    // would otherwise give a negative length.
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) {
        throw UnicodeError("Text of " + std::to_string(text.size()) + " bytes is too long for Unicode processing");
    }
    return static_cast<std::int32_t>(text.size());
}

// The full lower-case mapping of one code point, with no context around it.
void appendLowercased(UChar32 codePoint, std::string& out)
{
    // One unit is enough up to U+FFFF; above that a surrogate pair is written, so U+10400 becomes
    // D801 DC00 and sourceLength ends at 2.
    std::array<UChar, U16_MAX_LENGTH> source{};
    std::int32_t sourceLength = 0;
    U16_APPEND_UNSAFE(source.data(), sourceLength, codePoint);  // a valid code point always fits

    std::array<UChar, 8> lowered{};  // full mappings are at most three code points
    UErrorCode status = U_ZERO_ERROR;
    // The mapping sees a single code point, so rules that look at neighbours cannot apply: a
    // capital sigma at the end of a word becomes the ordinary small sigma, not the final form.
    const std::int32_t loweredLength = u_strToLower(lowered.data(), static_cast<std::int32_t>(lowered.size()),
                                                    source.data(), sourceLength, "", &status);
    check(status, "lower-casing");

    // Eight UTF-16 units need at most 24 bytes of UTF-8, so the conversion cannot overflow this
    // buffer.
    std::array<char, 32> bytes{};
    std::int32_t byteLength = 0;
    u_strToUTF8(bytes.data(), static_cast<std::int32_t>(bytes.size()), &byteLength, lowered.data(), loweredLength,
                &status);
    check(status, "lower-casing");
    out.append(bytes.data(), static_cast<std::size_t>(byteLength));
}

// Opening a collator or a break iterator costs far more than one use, and sorting calls
// the comparison O(n log n) times: each thread keeps its own (neither is thread-safe).
struct CollatorCache {
    std::string localeName;
    std::unique_ptr<icu::Collator> collator;
};

// The reference stays valid until this thread calls again after the default locale has changed,
// because the cached collator is then replaced. Use it at once and do not store it.
icu::Collator& currentCollator()
{
    thread_local CollatorCache cache;
    const icu::Locale& locale = icu::Locale::getDefault();
    // Comparing the name on each call is what notices a change of the default locale.
    if (cache.collator && cache.localeName == locale.getName()) {
        return *cache.collator;
    }
    // ICU reads LANG=C as en_US_POSIX, whose collation orders ASCII by code point and so
    // tells "a" from "A" at the first level; a desktop locale never does.
    const bool posix = std::string_view(locale.getVariant()) == "POSIX";
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(posix ? icu::Locale::getRoot() : locale,
                                                                          status));
    check(status, "collator");
    // Secondary strength: accents count, letter case does not.
    collator->setStrength(icu::Collator::SECONDARY);
    // Reached only after the new collator is ready, so a failure above leaves the old cache
    // intact. The default locale's own name is stored even when the root collator stands in for
    // it; with the root's name the test above would miss on each call.
    cache = CollatorCache{locale.getName(), std::move(collator)};
    return *cache.collator;
}

// Made on the thread's first use. The root locale keeps boundaries the same whatever the user's
// language.
icu::BreakIterator& characterIterator()
{
    thread_local std::unique_ptr<icu::BreakIterator> iterator;
    if (!iterator) {
        UErrorCode status = U_ZERO_ERROR;
        iterator.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        check(status, "character boundaries");
    }
    return *iterator;
}

// UTF-8 text for ICU's iterators; indexes are byte offsets into the text.
class Utf8Text final {
public:
    // The bytes are referenced, not copied, so the caller's text must outlive this object.
    explicit Utf8Text(std::string_view text)
    {
        UErrorCode status = U_ZERO_ERROR;
        utext_openUTF8(&m_text, text.data(), checkedLength(text), &status);
        check(status, "text");
    }
    ~Utf8Text() { utext_close(&m_text); }
    // A copy would lead two destructors to close the same UText.
    Utf8Text(const Utf8Text&) = delete;
    Utf8Text& operator=(const Utf8Text&) = delete;

    UText* get() { return &m_text; }

private:
    UText m_text = UTEXT_INITIALIZER;
};

// Setting the text also puts the iterator back at the start. There is one iterator per thread, so
// a second call on the same thread takes it away from the first text; two walks cannot be
// interleaved.
icu::BreakIterator& characterIterator(Utf8Text& text)
{
    icu::BreakIterator& iterator = characterIterator();
    UErrorCode status = U_ZERO_ERROR;
    iterator.setText(text.get(), status);
    check(status, "character boundaries");
    return iterator;
}

}  // namespace

// Works on the UTF-8 bytes directly and converts only code points that change, so other bytes,
// malformed ones included, are copied as they stand.
std::string PlatformKit::lowercased(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::int32_t length = checkedLength(text);
    std::string out;
    // Only an estimate, since a mapping can grow: U+023A takes two bytes and its lower case U+2C65
    // takes three.
    out.reserve(text.size());
    std::int32_t index = 0;
    while (index < length) {
        const std::int32_t start = index;
        UChar32 codePoint = 0;
        U8_NEXT(bytes, index, length, codePoint);
        // U8_NEXT gives a negative value for a malformed sequence and still moves index past it,
        // so the loop advances and the slice from start to index holds exactly those bytes.
        if (codePoint < 0 || !u_hasBinaryProperty(codePoint, UCHAR_CHANGES_WHEN_LOWERCASED)) {
            out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(index - start)));
        } else {
            appendLowercased(codePoint, out);
        }
    }
    return out;
}

// Brings text to NFC, so that "e" followed by U+0301 (three bytes) becomes the single U+00E9 (two
// bytes). Text already in that form is copied without a rewrite.
std::string PlatformKit::precomposed(std::string_view text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    check(status, "normalization");
    const icu::StringPiece piece(text.data(), checkedLength(text));
    if (nfc->isNormalizedUTF8(piece, status) && U_SUCCESS(status)) {
        return std::string(text);
    }
    // A failed quick test is not an error here, but ICU calls do nothing when handed a failed
    // status, so it has to be cleared before normalizing.
    status = U_ZERO_ERROR;
    std::string out;
    icu::StringByteSink<std::string> sink(&out, checkedLength(text));
    nfc->normalizeUTF8(0, piece, sink, nullptr, status);
    check(status, "normalization");
    return out;
}

// Stops at the first alphabetic code point. The Unicode property is wider than letters in the
// narrow sense: the Roman numeral U+2160 counts, the digit "1" does not. Malformed sequences are
// skipped, and empty text gives false.
bool PlatformKit::holdsLetter(std::string_view text)
{
    const std::int32_t length = checkedLength(text);
    for (std::int32_t index = 0; index < length;) {
        UChar32 codePoint = 0;
        U8_NEXT(text.data(), index, length, codePoint);
        if (codePoint >= 0 && u_hasBinaryProperty(codePoint, UCHAR_ALPHABETIC)) {
            return true;
        }
    }
    return false;
}

// Gives -1, 0 or 1. Zero means equal apart from case, not identical bytes: "resume" and "Resume"
// compare equal, while "résumé" differs from both by its accents.
int PlatformKit::localizedCaseInsensitiveCompare(std::string_view a, std::string_view b)
{
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = currentCollator().compareUTF8(icu::StringPiece(a.data(), checkedLength(a)),
                                                                  icu::StringPiece(b.data(), checkedLength(b)), status);
    check(status, "comparison");
    return static_cast<int>(result);
}

std::size_t PlatformKit::graphemeCount(std::string_view text)
{
    Utf8Text utf8(text);
    icu::BreakIterator& iterator = characterIterator(utf8);
    std::size_t count = 0;
    // The walk starts at offset 0 and next() gives the end of each character. For "e", U+0301, "x"
    // the boundaries are 3 and 4, so the count is 2; empty text gives DONE at once and counts 0.
    for (std::int32_t boundary = iterator.next(); boundary != icu::BreakIterator::DONE; boundary = iterator.next()) {
        ++count;
    }
    return count;
}

std::string PlatformKit::graphemePrefix(std::string_view text, std::size_t count)
{
    // Every character takes at least one byte.
    if (count >= text.size()) {
        return std::string(text);
    }
    if (count == 0) {
        return {};
    }
    Utf8Text utf8(text);
    icu::BreakIterator& iterator = characterIterator(utf8);
    // The cast cannot overflow: count is below the text's size here, and Utf8Text has already
    // limited that size to 32 bits. In "e", U+0301, "x" (four bytes) a count of 1 ends at byte 3,
    // so the accent stays with its letter.
    const std::int32_t end = iterator.next(static_cast<std::int32_t>(count));
    // The text has fewer characters than asked for although it has more bytes, as with a count of
    // 3 in that example, so all of it is the prefix.
    if (end == icu::BreakIterator::DONE) {
        return std::string(text);
    }
    return std::string(text.substr(0, static_cast<std::size_t>(end)));
}
