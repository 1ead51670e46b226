#include "KeychainKit/KeychainItemIO.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/FileSystem.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

using namespace KeychainKit;

namespace {

// Shared by the waiting caller and the worker thread; whichever lets go last frees it,
// so a worker that finishes after the caller gave up writes into a box nobody reads.
template <typename T>
struct ResultBox {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    T value{};
};

}  // namespace

// Zero, negative (and NaN) time-outs mean "run on the calling thread without a bound".
static bool isBounded(KeychainItemIO::Seconds timeout)
{
    return timeout > KeychainItemIO::Seconds::zero();
}

// Runs the work on a thread of its own and waits at most the time-out. Absent when the
// wait ended first (or no thread could be started: the caller treats both alike).
template <typename T>
static std::optional<T> runBounded(KeychainItemIO::Seconds timeout, std::function<T()> work)
{
    // Longer waits than this are meant as "no bound"; the cap keeps the clock arithmetic finite.
    const KeychainItemIO::Seconds wait = std::min(timeout, KeychainItemIO::Seconds(86400.0 * 365));
    auto box = std::make_shared<ResultBox<T>>();
    try {
        std::thread([box, work = std::move(work)] {
            T value{};
            try {
                value = work();
            } catch (...) {
                // A backend that throws is treated as one that found nothing.
            }
            const std::lock_guard lock(box->mutex);
            box->value = std::move(value);
            box->done = true;
            box->finished.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return std::nullopt;
    }
    std::unique_lock lock(box->mutex);
    if (!box->finished.wait_for(lock, wait, [&] { return box->done; })) {
        return std::nullopt;
    }
    return std::move(box->value);
}

// A backend that throws has not answered: that is a failed read, never an absent item.
static KeychainRead readNow(KeychainBackend& backend, const std::string& service, const std::string& account)
{
    try {
        return backend.copyMatching(service, account);
    } catch (...) {
        return KeychainRead::failed();
    }
}

KeychainItemIO::ReadResult KeychainItemIO::read(KeychainBackend& backend, const std::string& service,
                                                const std::string& account, Seconds timeout)
{
    if (!isBounded(timeout)) {
        return {readNow(backend, service, account), false};
    }
    std::function<KeychainRead()> work = [&backend, service, account] { return readNow(backend, service, account); };
    auto outcome = runBounded(timeout, std::move(work));
    if (!outcome) {
        return {KeychainRead::failed(), true};
    }
    return {std::move(*outcome), false};
}

std::vector<std::string> KeychainItemIO::listAccountsNow(KeychainBackend& backend, const std::string& service)
{
    std::vector<std::string> names = backend.accounts(service);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> KeychainItemIO::listAccounts(KeychainBackend& backend, const std::string& service,
                                                      Seconds timeout)
{
    if (!isBounded(timeout)) {
        return listAccountsNow(backend, service);
    }
    std::function<std::vector<std::string>()> work = [&backend, service] { return listAccountsNow(backend, service); };
    return runBounded(timeout, std::move(work)).value_or(std::vector<std::string>{});
}

KeychainStatus KeychainItemIO::write(KeychainBackend& backend, const std::string& service, const std::string& account,
                                     std::string_view value, const std::string& accessible,
                                     const std::optional<KeychainTrustedAccess>& trustedAccess)
{
    KeychainStatus updated = backend.update(service, account, value, accessible);
    if (updated.code != KeychainStatus::Code::itemNotFound) {
        return updated;
    }
    const std::optional<KeychainAccess> access = makeAccess(trustedAccess);
    KeychainStatus added = backend.add(service, account, value, accessible, access);
    if (added.ok() || !trustedAccess) {
        return added;
    }
    // The access list is a convenience (fewer prompts); the secret itself must not be lost.
    return backend.add(service, account, value, accessible, std::nullopt);
}

std::optional<KeychainAccess> KeychainItemIO::makeAccess(const std::optional<KeychainTrustedAccess>& trustedAccess)
{
    if (!trustedAccess) {
        return std::nullopt;
    }
    KeychainAccess access{trustedAccess->label, {}};
    if (std::string self = PlatformKit::currentExecutablePath(); !self.empty()) {
        access.trustedApplications.push_back(std::move(self));
    }
    for (const std::string& path : trustedAccess->applicationPaths) {
        if (PlatformKit::fileExists(path)) {
            access.trustedApplications.push_back(path);
        }
    }
    if (access.trustedApplications.empty()) {
        return std::nullopt;
    }
    return access;
}
