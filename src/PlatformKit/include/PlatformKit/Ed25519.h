#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace PlatformKit {

/// A file's signature was not accepted; what() says why in the user's terms.
class SignatureError : public std::runtime_error {
public:
    enum class Kind {
        unusableKey,       ///< the public key is not base64 of 32 bytes, or not a usable Ed25519 key
        missingSignature,  ///< no signature text (empty or blank)
        badSignature,      ///< not base64 of 64 bytes, or it does not verify over the file
        unreadableFile,    ///< the file cannot be opened, mapped or is not a regular file
    };
    SignatureError(Kind kind, const std::string& message) : std::runtime_error(message), m_kind(kind) {}
    [[nodiscard]] Kind kind() const noexcept { return m_kind; }

private:
    Kind m_kind;
};

/// Checks an Ed25519 signature (base64 of 64 bytes) by a public key (base64 of the 32-byte
/// raw key) over the whole content of the file at `path`. Ed25519 hashes the message
/// twice, so it cannot be streamed: the file is memory-mapped and verified in one call.
/// Blanks around either text are ignored. Returns only when the signature verifies;
/// otherwise throws SignatureError (CryptoError when the library itself fails).
void verifyEd25519FileSignature(const std::string& path, std::string_view signatureBase64,
                                std::string_view publicKeyBase64);

/// The same check over the content of the open file `fd` (read from its start, whatever
/// its offset; `name` is what failures call it), so that a caller that goes on to use
/// that same open file uses what was checked, whatever a name leads to meanwhile.
void verifyEd25519FileSignature(int fd, const std::string& name, std::string_view signatureBase64,
                                std::string_view publicKeyBase64);

}  // namespace PlatformKit
