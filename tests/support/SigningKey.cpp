/*
 * Makes an Ed25519 key pair with OpenSSL and hands out its public key and signatures as Base64
 * text. The pair is generated once in the constructor and then only read, so every signature of
 * one object verifies against the same public key. A failing OpenSSL call ends in a
 * std::runtime_error.
 */
#include "SigningKey.h"

#include "PlatformKit/Base64.h"
#include "PlatformKit/FileSystem.h"

#include <openssl/evp.h>

#include <stdexcept>

using namespace TestSupport;

// Defined here so that the header needs no OpenSSL include.
struct SigningKey::Key {
    EVP_PKEY* pair = nullptr;
};

SigningKey::SigningKey() : m_key(std::make_unique<Key>())
{
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    const bool made = context && EVP_PKEY_keygen_init(context) == 1 && EVP_PKEY_keygen(context, &m_key->pair) == 1;
    // Freed before the check, so the throw below leaks nothing; a null context is accepted.
    EVP_PKEY_CTX_free(context);
    if (!made) {
        throw std::runtime_error("cannot generate an Ed25519 key pair");
    }
}

SigningKey::~SigningKey()
{
    EVP_PKEY_free(m_key->pair);
}

std::string SigningKey::publicKeyBase64() const
{
    std::string raw(32, '\0');
    // Goes in as the room in the buffer and comes back as the bytes written.
    std::size_t length = raw.size();
    if (EVP_PKEY_get_raw_public_key(m_key->pair, reinterpret_cast<unsigned char*>(raw.data()), &length) != 1) {
        throw std::runtime_error("cannot read the Ed25519 public key");
    }
    raw.resize(length);
    return PlatformKit::base64Encode(raw);
}

std::string SigningKey::sign(std::string_view bytes) const
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    std::string signature(64, '\0');
    std::size_t length = signature.size();
    // Ed25519 hashes internally, so no digest is named and the message is signed in one call, not
    // in pieces.
    const bool signedBytes =
        context && EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key->pair) == 1 &&
        EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) == 1;
    EVP_MD_CTX_free(context);
    if (!signedBytes) {
        throw std::runtime_error("cannot sign with Ed25519");
    }
    signature.resize(length);
    return PlatformKit::base64Encode(signature);
}

std::string SigningKey::signFile(const std::string& path) const
{
    const auto bytes = PlatformKit::readFile(path);
    // An unreadable file throws, while an empty one is signed as zero bytes.
    if (!bytes) {
        throw std::runtime_error("cannot read " + path + " to sign it");
    }
    return sign(*bytes);
}
