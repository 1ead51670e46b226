#pragma once

#include "KeychainKit/KeychainAccess.h"
#include "KeychainKit/KeychainRead.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace KeychainKit {

/// The outcome of a change to the keychain. The message is the reason for a failure,
/// fit for the user; it never holds a secret.
struct KeychainStatus {
    enum class Code { success, itemNotFound, failed };

    Code code = Code::success;
    std::string message;

    [[nodiscard]] bool ok() const { return code == Code::success; }
    bool operator==(const KeychainStatus&) const = default;
};

/// The keychain itself: generic-password items keyed by service and account, holding
/// raw bytes. Implementations never show a prompt, may be called from several threads
/// at once, and must outlive every call made on them; a read may outlast the time-out
/// of the store that started it, so a backend that can stall waits for its reads when
/// it is destroyed.
class KeychainBackend {
public:
    virtual ~KeychainBackend() = default;

    /// The item's bytes, read without user interaction; absent when there is no such item;
    /// failed when it cannot be read without a prompt or the keychain is unreachable.
    [[nodiscard]] virtual KeychainRead copyMatching(const std::string& service, const std::string& account) = 0;

    /// The account names of the service's items, in any order; empty on any failure.
    [[nodiscard]] virtual std::vector<std::string> accounts(const std::string& service) = 0;

    /// Replaces the bytes and accessibility of an existing item and keeps its access list;
    /// itemNotFound when there is no such item.
    virtual KeychainStatus update(const std::string& service, const std::string& account, std::string_view value,
                                  const std::string& accessible) = 0;

    /// Adds a new item, with the access list when one is given.
    virtual KeychainStatus add(const std::string& service, const std::string& account, std::string_view value,
                               const std::string& accessible, const std::optional<KeychainAccess>& access) = 0;

    /// Deletes the item; itemNotFound when there was none.
    virtual KeychainStatus remove(const std::string& service, const std::string& account) = 0;
};

}  // namespace KeychainKit
