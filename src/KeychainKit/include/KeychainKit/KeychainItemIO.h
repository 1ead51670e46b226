#pragma once

#include "KeychainKit/KeychainAccess.h"
#include "KeychainKit/KeychainBackend.h"
#include "KeychainKit/KeychainRead.h"
#include "KeychainKit/KeychainTrustedAccess.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The keychain operations a store is made of; they may be called alone.
/// A time-out of zero or less runs the call on the calling thread without a bound.
/// Otherwise the call runs on a thread of its own and the caller waits at most the
/// time-out; a call that outlives the wait finishes later into state that only it still
/// holds, and its result is dropped.
namespace KeychainKit::KeychainItemIO {

using Seconds = std::chrono::duration<double>;

/// The outcome of one bounded read; a read that timed out (or a backend that threw) failed.
struct ReadResult {
    KeychainRead read;
    bool timedOut = false;  ///< true only when the wait ended before the read did

    bool operator==(const ReadResult&) const = default;
};

[[nodiscard]] ReadResult read(KeychainBackend& backend, const std::string& service, const std::string& account,
                              Seconds timeout);

/// The service's account names, sorted ascending by byte order (duplicates stay).
[[nodiscard]] std::vector<std::string> listAccountsNow(KeychainBackend& backend, const std::string& service);

/// As listAccountsNow, bounded; a listing that times out gives the empty list.
[[nodiscard]] std::vector<std::string> listAccounts(KeychainBackend& backend, const std::string& service,
                                                    Seconds timeout);

/// Updates the item in place, or adds it when it does not exist yet. An add with an access
/// list that fails is tried once more without the list. A failure is returned with its reason.
[[nodiscard]] KeychainStatus write(KeychainBackend& backend, const std::string& service, const std::string& account,
                                   std::string_view value, const std::string& accessible,
                                   const std::optional<KeychainTrustedAccess>& trustedAccess);

/// The access list for new items: the calling program, then each trusted path that
/// exists, in order. Absent without trusted access or when no application is left.
[[nodiscard]] std::optional<KeychainAccess> makeAccess(const std::optional<KeychainTrustedAccess>& trustedAccess);

}  // namespace KeychainKit::KeychainItemIO
