#pragma once

#include <stdexcept>
#include <string>

namespace VarnCoreKit {

/// A failed step of installing from a zip; what() is the message.
class DownloadError : public std::runtime_error {
public:
    explicit DownloadError(const std::string& message) : std::runtime_error(message) {}

    [[nodiscard]] std::string message() const { return what(); }

    bool operator==(const DownloadError& other) const { return message() == other.message(); }
};

}  // namespace VarnCoreKit
