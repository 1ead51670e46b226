#pragma once

#include <stdexcept>
#include <string>

namespace VarnCoreKit {

/// A refused folder operation; what() is the localized text shown to the user.
class FolderError : public std::runtime_error {
public:
    enum class Kind { notADirectory, notWritable, alreadyRegistered, notFound };

    FolderError(Kind kind, const std::string& message) : std::runtime_error(message), m_kind(kind) {}

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] std::string message() const { return what(); }

    bool operator==(const FolderError& other) const { return message() == other.message(); }

private:
    Kind m_kind;
};

}  // namespace VarnCoreKit
