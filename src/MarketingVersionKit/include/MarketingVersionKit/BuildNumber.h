#pragma once

#include <compare>
#include <string_view>

/// The order of build numbers ("CFBundleVersion", an appcast's "fennex:version"), which
/// decides whether a published release is an update, which release a feed offers and
/// whether a signed zip is older than what is installed. Pure; nothing throws.
namespace MarketingVersionKit::BuildNumber {

/// How build `a` stands against build `b`: greater when `a` is the newer build.
///
/// Each build (after NFC) is read as runs of ASCII digits and runs of other characters
/// ("2.0b1": 2 "." 0 "b" 1), and the first place where the two differ decides:
/// - two digit runs by value, of any length ("1.10" is newer than "1.9", "010" is 10);
/// - a run that holds a letter (a text run) marks a pre-release: it is older than a run
///   of separators ("." "-" "+" …) and than the end of the other build ("1.0b1" before
///   "1.0.1" and before "1.0"); two text runs compare as text, by Unicode scalar
///   values, a text before every longer text that begins with it ("1.0b3" before
///   "1.0b4", "1.0b" before "1.0beta");
/// - runs of separators are all alike, and alike the end of a build;
/// - where one build ends, its digit runs count as 0 ("1.0" is the same build as "1",
///   "2.0.1" is newer than "2.0").
/// A build that begins with a digit and one that begins with another character have no
/// order ("v3" against "2"): unordered. The empty build (none given) is older than
/// every other.
///
/// This is an order: never both a newer than b and b newer than a, a newer than b newer
/// than c makes a newer than c, and builds that compare the same ("1.0", "1", "1-0")
/// stand alike against every third build.
[[nodiscard]] std::partial_ordering compare(std::string_view a, std::string_view b);

/// Whether `candidate` is a newer build than `reference`; where they have no order, or
/// compare the same, neither is newer.
[[nodiscard]] bool isNewer(std::string_view candidate, std::string_view reference);

/// Whether a feed offers `candidate` rather than `other` as its newest release: the
/// newer build; of builds that have no order, the one that begins with a digit; of
/// builds that compare the same, the one whose text comes later ("1.0" rather than "1").
/// A strict order of all texts, so the newest of a feed does not depend on the order
/// of its items; only an identical build leaves the choice to the feed's order.
[[nodiscard]] bool outranks(std::string_view candidate, std::string_view other);

}  // namespace MarketingVersionKit::BuildNumber
