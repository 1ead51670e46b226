/*
 * Checks an Ed25519 signature over the whole content of a file, named by path or given as an open
 * descriptor. expectation() first decodes the key and the signature, so a problem with either is
 * reported before the file is mapped. verify() then maps the file and gives key, signature and
 * bytes to OpenSSL in a single call. A match is a plain return; failures are thrown, and the kind
 * of a SignatureError tells key, signature and file problems apart.
 */
#include "PlatformKit/Ed25519.h"

#include "PlatformKit/Base64.h"
#include "PlatformKit/Sha256.h"
#include "PlatformKit/SystemError.h"
#include "PlatformKit/Text.h"
#include "PlatformKit/UniqueFd.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>

using namespace PlatformKit;

namespace {

// Both sizes count raw bytes after decoding: 32 bytes are 44 characters of padded base64, 64 bytes
// are 88.
constexpr std::size_t publicKeySize = 32;
constexpr std::size_t signatureSize = 64;

struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

[[noreturn]] void fail(const std::string& name, int error)
{
    throw SignatureError(SignatureError::Kind::unreadableFile,
                         "Cannot check the signature of " + name + ": " + errnoText(error));
}

// A read-only view of a whole open file; an empty file maps nothing. `name` is what
// failures call it.
class MappedFile final {
public:
    MappedFile(int fd, const std::string& name)
    {
        struct stat status {};
        if (::fstat(fd, &status) != 0) {
            fail(name, errno);
        }
        // For a pipe or a device st_size does not give the length of the content, so only a
        // regular file can be mapped whole.
        if (!S_ISREG(status.st_mode)) {
            throw SignatureError(SignatureError::Kind::unreadableFile, "Cannot check the signature of " + name +
                                                                           ": not a regular file");
        }
        m_size = static_cast<std::size_t>(status.st_size);
        // mmap refuses a length of 0, so an empty file keeps the null address and is still
        // verified, as an empty message.
        if (m_size > 0) {
            void* address = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, fd, 0);
            if (address == MAP_FAILED) {
                fail(name, errno);
            }
            m_address = address;
        }
    }
    ~MappedFile()
    {
        // Null for an empty file. When the constructor throws, this destructor does not run, so a
        // failed mapping is never unmapped.
        if (m_address) {
            ::munmap(m_address, m_size);
        }
    }
    // A copy would unmap the same range a second time.
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    [[nodiscard]] const unsigned char* data() const
    {
        // Gives an empty file a valid pointer to go with size 0; the byte is not part of the
        // message.
        static const unsigned char nothing = 0;
        return m_address ? static_cast<const unsigned char*>(m_address) : &nothing;
    }
    [[nodiscard]] std::size_t size() const { return m_size; }

private:
    void* m_address = nullptr;
    std::size_t m_size = 0;
};

std::unique_ptr<EVP_PKEY, KeyDeleter> publicKey(std::string_view base64)
{
    const auto raw = base64Decode(trimWhitespaceAndNewlines(base64));
    // Text that does not decode and a key of another length, say 31 bytes, end in the same error.
    if (!raw || raw->size() != publicKeySize) {
        throw SignatureError(SignatureError::Kind::unusableKey,
                             "The application's update key is not a usable Ed25519 public key");
    }
    std::unique_ptr<EVP_PKEY, KeyDeleter> key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(raw->data()), raw->size()));
    if (!key) {
        ERR_clear_error();
        throw SignatureError(SignatureError::Kind::unusableKey,
                             "The application's update key is not a usable Ed25519 public key");
    }
    return key;
}

// The key and the signature, judged before the file is looked at.
struct Expectation {
    std::unique_ptr<EVP_PKEY, KeyDeleter> key;
    std::string signature;
};

Expectation expectation(const std::string& name, std::string_view signatureBase64, std::string_view publicKeyBase64)
{
    // The key goes first: an unusable key is reported even when the signature is missing as well.
    auto key = publicKey(publicKeyBase64);
    const std::string signatureText = trimWhitespaceAndNewlines(signatureBase64);
    // Nothing but whitespace counts as not signed, a different kind from a signature that is there
    // but malformed.
    if (signatureText.empty()) {
        throw SignatureError(SignatureError::Kind::missingSignature, "The download of " + name + " is not signed");
    }
    auto signature = base64Decode(signatureText);
    if (!signature || signature->size() != signatureSize) {
        throw SignatureError(SignatureError::Kind::badSignature,
                             "The signature of " + name + " is not an Ed25519 signature");
    }
    return {std::move(key), std::move(*signature)};
}

// Borrows `fd` and leaves it open. The mapping starts at offset 0 whatever the descriptor's file
// position, and does not move it.
void verify(const Expectation& expected, int fd, const std::string& name)
{
    const MappedFile file(fd, name);
    const std::unique_ptr<EVP_MD_CTX, ContextDeleter> context(EVP_MD_CTX_new());
    // Ed25519 takes no separate digest: the null digest is required.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, expected.key.get()) != 1) {
        ERR_clear_error();
        throw CryptoError("Ed25519: cannot start the verification");
    }
    // OpenSSL offers Ed25519 only as a one-shot call, without feeding it piece by piece, which is
    // why the whole file is mapped. Only 1 means a match: 0 and error values are both refused
    // below.
    const int verified =
        EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(expected.signature.data()),
                         expected.signature.size(), file.data(), file.size());
    if (verified != 1) {
        ERR_clear_error();  // the queue is per thread; leave nothing for the next caller
        throw SignatureError(SignatureError::Kind::badSignature,
                             "The signature of " + name + " does not match its content");
    }
}

}  // namespace

void PlatformKit::verifyEd25519FileSignature(const std::string& path, std::string_view signatureBase64,
                                             std::string_view publicKeyBase64)
{
    const Expectation expected = expectation(path, signatureBase64, publicKeyBase64);
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid()) {
        fail(path, errno);
    }
    verify(expected, fd.get(), path);
}

// `name` serves the messages alone; the content comes from `fd`, which stays the caller's to
// close.
void PlatformKit::verifyEd25519FileSignature(int fd, const std::string& name, std::string_view signatureBase64,
                                             std::string_view publicKeyBase64)
{
    verify(expectation(name, signatureBase64, publicKeyBase64), fd, name);
}
