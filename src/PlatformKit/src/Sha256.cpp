/*
 * Computes SHA-256 digests through OpenSSL's EVP interface, piecewise or over a whole file, and
 * spells bytes as hex. A hasher starts its digest on construction, takes any number of updates and
 * is finished once; a flag in the shared context makes later calls of either kind throw. The file
 * function drives one hasher through a read loop.
 */
#include "PlatformKit/Sha256.h"

#include <openssl/evp.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using namespace PlatformKit;

struct Sha256::Context {
    EVP_MD_CTX* digest = nullptr;
    // Set before finalising is tried, so a hasher whose finish() failed cannot be used again
    // either.
    bool finished = false;
};

Sha256::Sha256() : m_context(std::make_unique<Context>())
{
    m_context->digest = EVP_MD_CTX_new();
    if (!m_context->digest) {
        throw CryptoError("SHA-256: cannot allocate a digest context");
    }
    if (EVP_DigestInit_ex(m_context->digest, EVP_sha256(), nullptr) != 1) {
        // The destructor does not run when a constructor throws, so the digest context has to be
        // freed here.
        EVP_MD_CTX_free(m_context->digest);
        throw CryptoError("SHA-256: cannot start the digest");
    }
}

Sha256::~Sha256()
{
    EVP_MD_CTX_free(m_context->digest);
}

void Sha256::update(std::string_view bytes)
{
    if (m_context->finished) {
        throw CryptoError("SHA-256: fed after finish");
    }
    // Empty input never reaches OpenSSL, so the possibly null pointer of an empty view is not
    // passed on.
    if (!bytes.empty() && EVP_DigestUpdate(m_context->digest, bytes.data(), bytes.size()) != 1) {
        throw CryptoError("SHA-256: update failed");
    }
}

void Sha256::update(std::span<const std::uint8_t> bytes)
{
    update(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

Sha256Digest Sha256::finish()
{
    if (m_context->finished) {
        throw CryptoError("SHA-256: finished twice");
    }
    Sha256Digest digest{};
    unsigned int length = 0;
    m_context->finished = true;
    if (EVP_DigestFinal_ex(m_context->digest, digest.data(), &length) != 1 || length != digest.size()) {
        throw CryptoError("SHA-256: finish failed");
    }
    return digest;
}

std::optional<Sha256Digest> PlatformKit::sha256OfFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return std::nullopt;
    }
    Sha256 hasher;
    std::array<char, 64 * 1024> chunk{};
    for (;;) {
        const ssize_t count = ::read(fd, chunk.data(), chunk.size());
        if (count < 0) {
            // A signal interrupted the read before any data arrived, so the same read is tried
            // again.
            if (errno == EINTR) {
                continue;
            }
            ::close(fd);
            return std::nullopt;  // EISDIR for a folder, EIO, …
        }
        // Zero means end of file; an empty file gets here at once and yields the digest of no
        // bytes.
        if (count == 0) {
            break;
        }
        hasher.update(std::string_view(chunk.data(), static_cast<std::size_t>(count)));
    }
    ::close(fd);
    return hasher.finish();
}

std::string PlatformKit::hexLowercase(std::span<const std::uint8_t> bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const auto byte : bytes) {
        // The high half of the byte comes first: 0xA5 becomes "a5".
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0f]);
    }
    return text;
}
