#pragma once

#include <memory>
#include <string_view>

namespace PlatformKit {

/// The file browser's order of names: letters compared without regard to case, runs of
/// digits by their numeric value, in the user's locale (ICU collation).
class LocalizedOrder final {
public:
    LocalizedOrder();
    ~LocalizedOrder();
    LocalizedOrder(const LocalizedOrder&) = delete;
    LocalizedOrder& operator=(const LocalizedOrder&) = delete;

    /// Negative, zero or positive, as a is before, the same as or after b.
    [[nodiscard]] int compare(std::string_view a, std::string_view b) const;

private:
    struct Collation;  // the ICU collator, kept out of this header
    std::unique_ptr<Collation> m_collation;
};

}  // namespace PlatformKit
