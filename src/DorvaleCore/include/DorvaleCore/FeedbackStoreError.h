#pragma once

#include <stdexcept>
#include <string>

namespace DorvaleCore {

/// A feedback store operation refused or could not read a record. what() is the literal
/// English text; ids are shown in lower-case canonical form.
class FeedbackStoreError : public std::runtime_error {
public:
    enum class Kind { invalidField, notFound, alreadyExists, invalidData };

    /// "Required field is empty: <field>"
    [[nodiscard]] static FeedbackStoreError invalidField(std::string field);
    /// "Feedback not found: <id>"
    [[nodiscard]] static FeedbackStoreError notFound(std::string id);
    /// "Feedback with same ID already exists: <id>"
    [[nodiscard]] static FeedbackStoreError alreadyExists(std::string id);
    /// "Cannot read feedback JSON: <file name>"
    [[nodiscard]] static FeedbackStoreError invalidData(std::string fileName);

    [[nodiscard]] Kind kind() const { return m_kind; }
    /// The field name, the lower-case id or the file name.
    [[nodiscard]] const std::string& payload() const { return m_payload; }

    bool operator==(const FeedbackStoreError& other) const
    {
        return m_kind == other.m_kind && m_payload == other.m_payload;
    }

private:
    FeedbackStoreError(Kind kind, std::string payload, const std::string& prefix);

    Kind m_kind;
    std::string m_payload;
};

}  // namespace DorvaleCore
