#include "MarketingVersionKit/BuildNumber.h"

#include "PlatformKit/Text.h"
#include "PlatformKit/Unicode.h"

#include <algorithm>
#include <optional>
#include <vector>

using namespace MarketingVersionKit;

namespace {

/// The parts of "1.10.0" as digit runs without leading zeros ("0" stays "0"); absent
/// unless every part is one or more ASCII digits.
std::optional<std::vector<std::string_view>> numericParts(std::string_view build)
{
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t dot = build.find('.');
        std::string_view part = build.substr(0, dot);
        if (part.empty() || !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return std::nullopt;
        }
        while (part.size() > 1 && part.front() == '0') {
            part.remove_prefix(1);
        }
        parts.push_back(part);
        if (dot == std::string_view::npos) {
            return parts;
        }
        build.remove_prefix(dot + 1);
    }
}

/// Digit runs of any length compared by value: no part can overflow.
int compareDigits(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    return a.compare(b);
}

}  // namespace

bool BuildNumber::isNewer(std::string_view candidate, std::string_view reference)
{
    const auto candidateNumber = PlatformKit::parseDecimalInt64(candidate);
    const auto candidateParts = numericParts(candidate);
    if (!candidateNumber && !candidateParts) {
        // "99a" must not pass for a build after "100": what is no number is no update.
        return false;
    }
    const auto referenceNumber = PlatformKit::parseDecimalInt64(reference);
    if (candidateNumber && referenceNumber) {
        return *candidateNumber > *referenceNumber;
    }
    const auto referenceParts = numericParts(reference);
    if (candidateParts && referenceParts) {
        const std::size_t count = std::max(candidateParts->size(), referenceParts->size());
        for (std::size_t i = 0; i < count; ++i) {
            const std::string_view a = i < candidateParts->size() ? (*candidateParts)[i] : "0";
            const std::string_view b = i < referenceParts->size() ? (*referenceParts)[i] : "0";
            if (const int order = compareDigits(a, b); order != 0) {
                return order > 0;
            }
        }
        return false;
    }
    if (!referenceNumber && !referenceParts) {
        return true;  // a number is newer than no number at all (a missing build)
    }
    // A signed integer against a dotted number. UTF-8 byte order is the order of
    // Unicode scalar values.
    return PlatformKit::precomposed(reference) < PlatformKit::precomposed(candidate);
}
