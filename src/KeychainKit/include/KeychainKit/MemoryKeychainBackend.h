#pragma once

#include "KeychainKit/KeychainBackend.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace KeychainKit {

/// A keychain in memory, for tests. Switches make it slow or failing like a real one.
/// Its destructor cuts short the reads that are still stalled and waits for them, so a
/// read abandoned by a store's time-out never touches a destroyed backend.
class MemoryKeychainBackend final : public KeychainBackend {
public:
    struct Item {
        std::string value;
        std::string accessible;
        std::optional<KeychainAccess> access;

        bool operator==(const Item&) const = default;
    };

    MemoryKeychainBackend() = default;
    ~MemoryKeychainBackend() override;
    MemoryKeychainBackend(const MemoryKeychainBackend&) = delete;
    MemoryKeychainBackend& operator=(const MemoryKeychainBackend&) = delete;

    KeychainRead copyMatching(const std::string& service, const std::string& account) override;
    std::vector<std::string> accounts(const std::string& service) override;
    KeychainStatus update(const std::string& service, const std::string& account, std::string_view value,
                          const std::string& accessible) override;
    KeychainStatus add(const std::string& service, const std::string& account, std::string_view value,
                       const std::string& accessible, const std::optional<KeychainAccess>& access) override;
    KeychainStatus remove(const std::string& service, const std::string& account) override;

    /// Each read and listing takes this long (measured from its start). Changing it also
    /// applies to the reads already waiting, so a test can let a stalled read finish.
    void setReadDelay(std::chrono::milliseconds delay);
    void setReadsFail(bool fail);            ///< copyMatching() fails (as a locked keychain would)
    void setUpdatesFail(bool fail);          ///< update() fails (as a locked keychain would)
    void setAddsFail(bool fail);             ///< every add() fails
    void setAddsWithAccessFail(bool fail);   ///< add() fails when given an access list
    void setRemovesFail(bool fail);          ///< remove() fails

    /// Calls of copyMatching and accounts so far (also those still running).
    [[nodiscard]] int readCount() const;
    /// Reads that have finished, including those whose store stopped waiting.
    [[nodiscard]] int finishedReadCount() const;
    [[nodiscard]] std::optional<Item> item(const std::string& service, const std::string& account) const;

private:
    void stall(std::unique_lock<std::mutex>& lock);
    void finishRead();

    using Key = std::pair<std::string, std::string>;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<Key, Item> m_items;
    std::chrono::milliseconds m_readDelay{0};
    bool m_readsFail = false;
    bool m_updatesFail = false;
    bool m_addsFail = false;
    bool m_addsWithAccessFail = false;
    bool m_removesFail = false;
    bool m_closing = false;
    int m_readsInFlight = 0;
    int m_readCount = 0;
    int m_finishedReadCount = 0;
};

}  // namespace KeychainKit
