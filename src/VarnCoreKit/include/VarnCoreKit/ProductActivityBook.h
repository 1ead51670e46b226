#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace VarnCoreKit {

/// Which products have an operation running, each operation under its own token with a
/// label, so that a front end can show a product as busy with the right text.
struct ProductActivityBook {
    /// Product id → token (UUID text) → label. A product without tokens has no entry.
    std::map<std::int64_t, std::map<std::string, std::string>> entries{};

    /// True while any product holds a token.
    [[nodiscard]] bool isBusy() const;

    /// Notes one running operation of the product; answers its new token.
    std::string begin(std::int64_t productId, std::string label);

    /// Ends the operation; an unknown product or token is no error. The product's entry
    /// goes with its last token.
    void end(std::int64_t productId, const std::string& token);

    /// Absent when nothing runs for the product; the operation's own label for one; for
    /// more, the localized count ("ProductActivityBook.return").
    [[nodiscard]] std::optional<std::string> label(std::int64_t productId) const;

    bool operator==(const ProductActivityBook&) const = default;
};

}  // namespace VarnCoreKit
