/*
 * Reads version text leniently, prints it back and orders versions. Parsing strips whitespace and
 * the letter v, separates the prerelease tag at a dash and reads up to three dotted numbers. The
 * range check parses its bounds the same way and relies on the less-than operator alone, so a
 * change to that ordering also changes which versions are accepted.
 */
#include "PluginKit/SemVer.h"

#include "PlatformKit/Text.h"

#include <charconv>
#include <vector>

using namespace PluginKit;

namespace {

// A whole decimal number with at most one leading "+"; none for anything else,
// including a value beyond the 64-bit range.
std::optional<std::int64_t> readNumber(std::string_view piece)
{
    if (piece.starts_with('+')) {
        piece.remove_prefix(1);
    }
    if (piece.empty()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // The end check rejects trailing characters, so "7a" is no number. from_chars accepts a minus
    // sign, hence the separate test for it.
    if (error != std::errc{} || end != piece.data() + piece.size() || piece.front() == '-') {
        return std::nullopt;
    }
    return value;
}

std::vector<std::string_view> nonEmptyPieces(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    // Once the last piece is taken, start becomes size + 1 and ends the loop. "1..2" gives "1" and
    // "2". The pieces are views into the caller's text, which must outlive them.
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        if (end > start) {
            pieces.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return pieces;
}

}  // namespace

SemVer SemVer::parse(std::string_view text)
{
    const std::string trimmed = PlatformKit::trimWhitespaceAndNewlines(text);
    // A view into the trimmed copy, which therefore has to stay in scope until the numbers are
    // read.
    std::string_view rest = trimmed;
    while (!rest.empty() && (rest.front() == 'v' || rest.front() == 'V')) {
        rest.remove_prefix(1);
    }
    while (!rest.empty() && (rest.back() == 'v' || rest.back() == 'V')) {
        rest.remove_suffix(1);
    }

    // One split at "-", empty pieces dropped: leading dashes are skipped, and the tag is
    // everything after the dash that ends the version part, when anything follows it.
    const std::size_t versionStart = rest.find_first_not_of('-');
    std::string_view versionPart;
    SemVer version;
    if (versionStart != std::string_view::npos) {
        rest.remove_prefix(versionStart);
        const std::size_t dash = rest.find('-');
        // Without a dash the length is npos, which takes all the rest. "v1.2.3-beta-1" gives
        // "1.2.3" here and the tag "beta-1", as later dashes stay in the tag.
        versionPart = rest.substr(0, dash);
        if (dash != std::string_view::npos && dash + 1 < rest.size()) {
            version.prerelease = std::string(rest.substr(dash + 1));
        }
    }

    const std::vector<std::string_view> numbers = nonEmptyPieces(versionPart, '.');
    std::int64_t* const fields[] = {&version.major, &version.minor, &version.patch};
    // Pieces after the third are ignored, and one that is not a number counts as 0: "1.x.3.4"
    // reads as 1.0.3.
    for (std::size_t index = 0; index < 3 && index < numbers.size(); ++index) {
        *fields[index] = readNumber(numbers[index]).value_or(0);
    }
    return version;
}

std::string SemVer::description() const
{
    std::string text = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    if (prerelease && !prerelease->empty()) {
        text += "-" + *prerelease;
    }
    return text;
}

// Both bounds are inclusive, and an absent or empty one leaves that side open. Version 2.0.0-beta
// passes a maximum of 2.0.0 but fails a minimum of 2.0.0, because a prerelease sorts before its
// release.
bool SemVer::satisfies(const std::optional<std::string>& minVersion, const std::optional<std::string>& maxVersion) const
{
    if (minVersion && !minVersion->empty() && *this < parse(*minVersion)) {
        return false;
    }
    if (maxVersion && !maxVersion->empty() && parse(*maxVersion) < *this) {
        return false;
    }
    return true;
}

bool PluginKit::operator<(const SemVer& a, const SemVer& b)
{
    if (a.major != b.major) {
        return a.major < b.major;
    }
    if (a.minor != b.minor) {
        return a.minor < b.minor;
    }
    if (a.patch != b.patch) {
        return a.patch < b.patch;
    }
    // The numbers are equal from here on. A version without a tag is not less than any other with
    // the same numbers, which also covers two plain equal versions.
    if (!a.prerelease) {
        return false;
    }
    // Only a has a tag, so it comes first: 1.0.0-beta is less than 1.0.0.
    if (!b.prerelease) {
        return true;
    }
    // UTF-8 byte order is code-point order.
    return *a.prerelease < *b.prerelease;
}
