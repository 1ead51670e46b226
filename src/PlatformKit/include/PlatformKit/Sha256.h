#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace PlatformKit {

/// The cryptography library failed (out of memory, algorithm unavailable).
class CryptoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using Sha256Digest = std::array<std::uint8_t, 32>;

/// An incremental SHA-256 (OpenSSL EVP). Throws CryptoError when the library fails.
class Sha256 final {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(std::string_view bytes);
    void update(std::span<const std::uint8_t> bytes);
    /// The digest of everything fed; the hasher cannot be fed afterwards.
    [[nodiscard]] Sha256Digest finish();

private:
    struct Context;
    std::unique_ptr<Context> m_context;
};

/// The digest of a file's content, read in chunks (never whole); absent when it cannot
/// be opened or read (a folder included). Throws CryptoError when the library fails.
[[nodiscard]] std::optional<Sha256Digest> sha256OfFile(const std::string& path);

/// Lower-case hex, two digits per byte.
[[nodiscard]] std::string hexLowercase(std::span<const std::uint8_t> bytes);

}  // namespace PlatformKit
