#include "MarketingVersionKit/BuildNumber.h"

#include "PlatformKit/Unicode.h"

#include <algorithm>
#include <compare>
#include <span>
#include <string>
#include <vector>

using namespace MarketingVersionKit;

namespace {

struct Run {
    std::string_view text;
    bool digits = false;
};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::vector<Run> runsOf(std::string_view build)
{
    std::vector<Run> runs;
    while (!build.empty()) {
        const bool digits = isDigit(build.front());
        const auto end = std::find_if(build.begin(), build.end(), [digits](char c) { return isDigit(c) != digits; });
        const auto length = static_cast<std::size_t>(end - build.begin());
        runs.push_back({build.substr(0, length), digits});
        build.remove_prefix(length);
    }
    return runs;
}

std::string_view withoutLeadingZeros(std::string_view digits)
{
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view() : digits.substr(first);
}

/// Digit runs of any length by value: no run can overflow.
std::strong_ordering compareDigits(std::string_view a, std::string_view b)
{
    a = withoutLeadingZeros(a);
    b = withoutLeadingZeros(b);
    if (a.size() != b.size()) {
        return a.size() <=> b.size();
    }
    return a.compare(b) <=> 0;
}

std::partial_ordering compareRuns(const Run& a, const Run& b)
{
    if (a.digits != b.digits) {
        return std::partial_ordering::unordered;
    }
    // UTF-8 byte order (char_traits compares as unsigned char) is the order of scalar values.
    return a.digits ? compareDigits(a.text, b.text) : a.text.compare(b.text) <=> 0;
}

/// How a build compares with one that ended where `rest` begins.
std::partial_ordering compareRest(std::span<const Run> rest, bool shorterIsEmpty)
{
    for (const Run& run : rest) {
        if (run.digits) {
            if (!withoutLeadingZeros(run.text).empty()) {
                return std::partial_ordering::greater;
            }
        } else if (run.text != ".") {
            return shorterIsEmpty ? std::partial_ordering::unordered : std::partial_ordering::less;
        }
    }
    return std::partial_ordering::equivalent;
}

std::partial_ordering compareBuilds(std::string_view a, std::string_view b)
{
    const std::string left = PlatformKit::precomposed(a);
    const std::string right = PlatformKit::precomposed(b);
    const std::vector<Run> leftRuns = runsOf(left);
    const std::vector<Run> rightRuns = runsOf(right);
    const std::size_t common = std::min(leftRuns.size(), rightRuns.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (const std::partial_ordering order = compareRuns(leftRuns[i], rightRuns[i]); order != 0) {
            return order;
        }
    }
    if (leftRuns.size() > common) {
        return compareRest(std::span(leftRuns).subspan(common), rightRuns.empty());
    }
    return 0 <=> compareRest(std::span(rightRuns).subspan(common), leftRuns.empty());
}

}  // namespace

bool BuildNumber::isNewer(std::string_view candidate, std::string_view reference)
{
    return compareBuilds(candidate, reference) > 0;
}
