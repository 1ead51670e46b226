#pragma once

#include <stdexcept>

namespace DorvaleCore {

/// An inquiry that cannot be filed: nothing was written and nothing started. what() is
/// the localized text.
class SupportInquiryError : public std::runtime_error {
public:
    enum class Kind { emptyText, emptySlug };

    [[nodiscard]] static SupportInquiryError emptyText();
    [[nodiscard]] static SupportInquiryError emptySlug();

    [[nodiscard]] Kind kind() const { return m_kind; }

    bool operator==(const SupportInquiryError& other) const { return m_kind == other.m_kind; }

private:
    SupportInquiryError(Kind kind, const std::string& description);

    Kind m_kind;
};

}  // namespace DorvaleCore
