#include "MarketingVersionKit/BuildNumber.h"

#include "PlatformKit/Unicode.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace MarketingVersionKit;

namespace {

// Every build is read as an endless row of places: the runs it has, then digit runs of 0
// and ends that are alike separators. Each place is totally ordered on its own, so
// comparing the rows place by place is an order of builds.
enum class RunKind { digits, text, separators };

struct Run {
    std::string_view text;
    RunKind kind = RunKind::digits;
};

struct Build {
    std::string text;  // NFC
    std::vector<Run> runs;
};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

Build read(std::string_view raw)
{
    Build build{PlatformKit::precomposed(raw), {}};
    std::string_view rest = build.text;
    while (!rest.empty()) {
        const bool digits = isDigit(rest.front());
        const auto end = std::find_if(rest.begin(), rest.end(), [digits](char c) { return isDigit(c) != digits; });
        const std::string_view run = rest.substr(0, static_cast<std::size_t>(end - rest.begin()));
        const RunKind kind = digits ? RunKind::digits
                             : PlatformKit::holdsLetter(run) ? RunKind::text
                                                             : RunKind::separators;
        build.runs.push_back({run, kind});
        rest.remove_prefix(run.size());
    }
    return build;
}

std::string_view withoutLeadingZeros(std::string_view digits)
{
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view() : digits.substr(first);
}

/// Digit runs of any length by value: no run can overflow. An empty run is 0.
std::strong_ordering compareDigits(std::string_view a, std::string_view b)
{
    a = withoutLeadingZeros(a);
    b = withoutLeadingZeros(b);
    if (a.size() != b.size()) {
        return a.size() <=> b.size();
    }
    return a.compare(b) <=> 0;
}

/// Two runs at the same place of builds that begin alike, so both are digits or neither.
/// Past a build's end `run` is null: a digit run of 0, or an end alike separators.
std::strong_ordering compareAt(const Run* a, const Run* b, bool digitPlace)
{
    if (digitPlace) {
        return compareDigits(a ? a->text : std::string_view(), b ? b->text : std::string_view());
    }
    const bool aText = a && a->kind == RunKind::text;
    const bool bText = b && b->kind == RunKind::text;
    if (aText && bText) {
        // UTF-8 byte order (char_traits compares as unsigned char) is the order of scalar values.
        return a->text.compare(b->text) <=> 0;
    }
    return bText <=> aText;  // a text run, the pre-release, comes first
}

bool beginsWithDigit(const Build& build)
{
    return !build.runs.empty() && build.runs.front().kind == RunKind::digits;
}

std::partial_ordering compareBuilds(const Build& a, const Build& b)
{
    if (a.runs.empty() || b.runs.empty()) {
        return !a.runs.empty() <=> !b.runs.empty();
    }
    if (beginsWithDigit(a) != beginsWithDigit(b)) {
        return std::partial_ordering::unordered;
    }
    const bool digitsFirst = beginsWithDigit(a);
    const std::size_t places = std::max(a.runs.size(), b.runs.size());
    for (std::size_t place = 0; place < places; ++place) {
        const Run* left = place < a.runs.size() ? &a.runs[place] : nullptr;
        const Run* right = place < b.runs.size() ? &b.runs[place] : nullptr;
        const bool digitPlace = (place % 2 == 0) == digitsFirst;
        if (const std::strong_ordering order = compareAt(left, right, digitPlace); order != 0) {
            return order;
        }
    }
    return std::partial_ordering::equivalent;
}

}  // namespace

std::partial_ordering BuildNumber::compare(std::string_view a, std::string_view b)
{
    return compareBuilds(read(a), read(b));
}

bool BuildNumber::isNewer(std::string_view candidate, std::string_view reference)
{
    return compare(candidate, reference) > 0;
}

bool BuildNumber::outranks(std::string_view candidate, std::string_view other)
{
    const Build left = read(candidate);
    const Build right = read(other);
    const std::partial_ordering order = compareBuilds(left, right);
    if (order == std::partial_ordering::unordered) {
        return beginsWithDigit(left);
    }
    if (order != 0) {
        return order > 0;
    }
    return left.text > right.text;
}
