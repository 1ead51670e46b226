#pragma once

#include <iosfwd>
#include <optional>
#include <string>

namespace VessraClientKit {

/// A fetched secret. Nothing this record produces as text shows the value or the user
/// name, so it may be logged or printed by a failing test without leaking it.
/// Deliberately without equality: secrets are not compared.
struct VessraSecret {
    std::string credentialID{};
    std::string credentialName{};
    std::optional<std::string> username{};
    std::string value{};

    /// "VessraSecret(<credentialID>, <redacted>)".
    [[nodiscard]] std::string description() const;
};

/// Writes description(); keeps test frameworks from dumping the record's bytes.
std::ostream& operator<<(std::ostream& stream, const VessraSecret& secret);

}  // namespace VessraClientKit
