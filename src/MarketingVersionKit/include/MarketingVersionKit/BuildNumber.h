#pragma once

#include <string_view>

/// The order of build numbers ("CFBundleVersion", an appcast's "fennex:version"), which
/// decides whether a published release is an update and whether a signed zip is older
/// than what is installed. Pure; nothing throws.
namespace MarketingVersionKit::BuildNumber {

/// Whether `candidate` is a newer build than `reference`. Each build (after NFC) is read
/// as runs of ASCII digits and runs of other characters ("2.0b1": 2 "." 0 "b" 1), and
/// the first pair of runs that differs decides:
/// - two digit runs by value, of any length ("1.10" is newer than "1.9", "010" is 10);
/// - two other runs as text, by Unicode scalar values, a text before every longer text
///   that begins with it ("1.0b4" is newer than "1.0b3");
/// - a digit run against another run has no order ("+101" against "100").
/// Where one build ends, the other's rest decides: a digit run counts against 0 and a
/// "." against nothing ("1.0" is the same build as "1", "2.0.1" is newer than "2.0");
/// a rest that goes on with other text is a pre-release of the shorter build and older
/// ("1.0" is newer than "1.0b1"), except against the empty build, which has no order.
/// Where there is no order, or no difference, neither build is newer.
[[nodiscard]] bool isNewer(std::string_view candidate, std::string_view reference);

}  // namespace MarketingVersionKit::BuildNumber
