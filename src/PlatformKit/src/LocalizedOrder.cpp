/*
 * Orders UTF-8 strings by the rules of the current language through an ICU collator. The
 * constructor chooses the collator once: the current locale's, else the root one, else none.
 * compare() uses it and falls back to byte order when there is none or it reports an error.
 */
#include "PlatformKit/LocalizedOrder.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

using namespace PlatformKit;

struct LocalizedOrder::Collation {
    std::unique_ptr<icu::Collator> collator;
};

LocalizedOrder::LocalizedOrder() : m_collation(std::make_unique<Collation>())
{
    std::unique_ptr<icu::Collator>& collator = m_collation->collator;
    // Without a language setting ICU picks en_US_POSIX, whose order is by code point
    // (every capital before every small letter); the file browser's order is the root one.
    const icu::Locale& current = icu::Locale::getDefault();
    const bool posix = std::string_view(current.getVariant()) == "POSIX" || std::string_view(current.getLanguage()).empty();
    UErrorCode status = U_ZERO_ERROR;
    collator.reset(icu::Collator::createInstance(posix ? icu::Locale::getRoot() : current, status));
    if (U_FAILURE(status) || !collator) {
        // ICU calls do nothing when handed a status that already holds a failure, so it is cleared
        // before the second try.
        status = U_ZERO_ERROR;
        collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    }
    // Numeric collation puts "file2" before "file10". Secondary strength ignores case but still
    // tells "e" from "é".
    if (collator) {
        status = U_ZERO_ERROR;
        collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        collator->setStrength(icu::Collator::SECONDARY);
    }
}

// Defaulted here because unique_ptr can delete a Collation only where the type is complete.
LocalizedOrder::~LocalizedOrder() = default;

// Negative, zero or positive; zero does not mean equal bytes, as "Readme" and "README" show.
int LocalizedOrder::compare(std::string_view a, std::string_view b) const
{
    const std::unique_ptr<icu::Collator>& collator = m_collation->collator;
    if (!collator) {
        return a.compare(b);
    }
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = collator->compareUTF8(
        icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
        icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    if (U_FAILURE(status)) {
        return a.compare(b);
    }
    return static_cast<int>(result);
}
