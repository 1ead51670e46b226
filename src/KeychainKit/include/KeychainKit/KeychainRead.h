#pragma once

#include <optional>
#include <string>
#include <utility>

namespace KeychainKit {

/// The answer of one keychain read. `failed` (unreachable or locked keychain, a read that
/// timed out) says nothing about the item, so it must never be taken for `absent`.
struct KeychainRead {
    enum class State { value, absent, failed };

    State state = State::absent;
    std::string bytes{};  ///< the item's bytes; empty unless state is value

    bool operator==(const KeychainRead&) const = default;

    [[nodiscard]] static KeychainRead found(std::string bytes) { return {State::value, std::move(bytes)}; }
    [[nodiscard]] static KeychainRead absent() { return {State::absent, {}}; }
    [[nodiscard]] static KeychainRead failed() { return {State::failed, {}}; }

    [[nodiscard]] bool hasValue() const { return state == State::value; }
    /// The bytes when there is a value; absent after an absent or a failed read.
    [[nodiscard]] std::optional<std::string> value() const
    {
        return hasValue() ? std::optional<std::string>(bytes) : std::nullopt;
    }
};

}  // namespace KeychainKit
