/*
 * Turns bytes into padded Base64 text and back through OpenSSL's EVP routines. These take int
 * lengths, so encoding works piece by piece while decoding refuses a longer text. Decoding first
 * checks the alphabet, then feeds the whole text to one decoder context; failures give nothing.
 */
#include "PlatformKit/Base64.h"

#include <openssl/evp.h>

#include <algorithm>
#include <limits>
#include <memory>

using namespace PlatformKit;

std::string PlatformKit::base64Encode(std::string_view bytes)
{
    // Four characters for each started group of three: 4 bytes give 4 * ((4 + 2) / 3) = 8, plus
    // the NUL.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');  // EVP_EncodeBlock adds a NUL
    std::size_t written = 0;
    // EVP_EncodeBlock takes an int length: encode in pieces that are whole groups of three.
    constexpr std::size_t piece = 3 * (1 << 20);
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        const std::string_view part = bytes.substr(at, piece);
        // The count returned leaves out the NUL, so the next piece overwrites it and the final
        // resize cuts off the last one. A piece length that were no multiple of three would put
        // padding in the middle of the text.
        written += static_cast<std::size_t>(
            EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data() + written),
                            reinterpret_cast<const unsigned char*>(part.data()), static_cast<int>(part.size())));
    }
    text.resize(written);
    return text;
}

std::optional<std::string> PlatformKit::base64Decode(std::string_view text)
{
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return std::nullopt;
    }
    // OpenSSL's decoder reads PEM bodies: it would stop quietly at a '-'.
    const auto allowed = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
               c == '=' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
    };
    if (!std::all_of(text.begin(), text.end(), allowed)) {
        return std::nullopt;
    }
    const std::unique_ptr<EVP_ENCODE_CTX, decltype(&EVP_ENCODE_CTX_free)> context(EVP_ENCODE_CTX_new(),
                                                                                 &EVP_ENCODE_CTX_free);
    if (!context) {
        return std::nullopt;
    }
    // An upper bound, cut to the decoded length at the end: "QQ==" gets 6 bytes of room and
    // decodes to 1.
    std::string bytes(text.size() / 4 * 3 + 3, '\0');
    int length = 0;
    int tail = 0;
    EVP_DecodeInit(context.get());
    if (EVP_DecodeUpdate(context.get(), reinterpret_cast<unsigned char*>(bytes.data()), &length,
                         reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size())) < 0 ||
        EVP_DecodeFinal(context.get(), reinterpret_cast<unsigned char*>(bytes.data()) + length, &tail) != 1) {
        // EVP_DecodeFinal refuses characters left over without a whole group of four, such as
        // "QUI".
        return std::nullopt;
    }
    bytes.resize(static_cast<std::size_t>(length + tail));
    return bytes;
}
