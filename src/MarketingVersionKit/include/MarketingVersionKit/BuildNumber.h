#pragma once

#include <string_view>

/// The order of build numbers ("CFBundleVersion", an appcast's "fennex:version"), which
/// decides whether a published release is an update. Pure; nothing throws.
namespace MarketingVersionKit::BuildNumber {

/// Whether `candidate` is a newer build than `reference`:
/// - a candidate that is no number (neither form below, e.g. "99a", "beta") never is;
/// - both decimal integers (an optional "+" or "-", digits, 64-bit range): by value;
/// - else both dot-separated runs of digits ("1.10", "2.0.3", "12"): part by part as
///   numbers, a missing part counting as 0, so "1.10" is newer than "1.9" and "1.0"
///   is the same build as "1";
/// - else a number is newer than a reference that is no number, so any build is newer
///   than a missing one (the empty text);
/// - else (a signed integer against a dotted number) in text order: Unicode scalar
///   values after NFC, a text before every longer text that begins with it.
[[nodiscard]] bool isNewer(std::string_view candidate, std::string_view reference);

}  // namespace MarketingVersionKit::BuildNumber
