#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace TestSupport {

/// A fresh Ed25519 key pair for signing test downloads, as a publisher signs its releases.
class SigningKey final {
public:
    SigningKey();
    ~SigningKey();
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;

    /// Base64 of the 32-byte raw public key, as an Info.plist declares it.
    [[nodiscard]] std::string publicKeyBase64() const;
    /// Base64 of the 64-byte signature over the bytes.
    [[nodiscard]] std::string sign(std::string_view bytes) const;
    /// Base64 of the signature over the file's content.
    [[nodiscard]] std::string signFile(const std::string& path) const;

private:
    struct Key;
    std::unique_ptr<Key> m_key;
};

}  // namespace TestSupport
