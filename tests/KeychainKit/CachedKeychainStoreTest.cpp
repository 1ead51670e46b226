/*
 * Pins how a store puts a cache and a bounded wait in front of a keychain backend. Successful
 * reads fill a cache that belongs to one store, known absences included; writes and deletions go
 * to the backend and then adjust that cache, while failed or timed-out answers are not kept. The
 * tests count backend reads to tell a cached answer from a fresh one, and use a second store to
 * stand for another process. A read that timed out goes on in the background, so the backend must
 * stay alive after the store has given up.
 */
#include "KeychainKit/CachedKeychainStore.h"

#include "KeychainKit/KeychainAccessible.h"
#include "KeychainKit/MemoryKeychainBackend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

using namespace KeychainKit;
using namespace std::chrono_literals;

namespace {

constexpr const char* service = "net.kelvane.dorvale.test";
constexpr const char* account = "device-token";
// For stores whose reads are expected to be answered in time.
constexpr auto readTimeout = 2s;
// For the stores whose reads are made to time out: far below the stalled read's 10 s, far
// above what a read that is not held back takes on a busy machine.
constexpr auto shortTimeout = 1s;

// Waits until the backend has finished the given number of reads.
bool waitForFinishedReads(const MemoryKeychainBackend& backend, int count)
{
    // The count is a running total for the backend, not one that starts with this call, so callers
    // pass a figure such as readCount(). The deadline turns a read that never ends into a failed
    // test instead of a hang.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (backend.finishedReadCount() < count) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A keychain whose reads take their answer and then wait until released, as a read does
// that the Secret Service answers just before a write lands.
class HeldReadBackend final : public KeychainBackend {
public:
    explicit HeldReadBackend(KeychainBackend& inner) : m_inner(inner) {}

    KeychainRead copyMatching(const std::string& service, const std::string& account) override
    {
        // The value is fetched before the wait, so whatever is written in the meantime cannot show
        // up in this result.
        KeychainRead read = m_inner.copyMatching(service, account);
        m_answered.set_value();
        m_release.get_future().wait();
        return read;
    }
    // This and the changes below pass straight on, so a write or deletion can complete while a
    // read is held.
    std::vector<std::string> accounts(const std::string& service) override { return m_inner.accounts(service); }
    KeychainStatus update(const std::string& service, const std::string& account, std::string_view value,
                          const std::string& accessible) override
    {
        return m_inner.update(service, account, value, accessible);
    }
    KeychainStatus add(const std::string& service, const std::string& account, std::string_view value,
                       const std::string& accessible, const std::optional<KeychainAccess>& access) override
    {
        return m_inner.add(service, account, value, accessible, access);
    }
    KeychainStatus remove(const std::string& service, const std::string& account) override
    {
        return m_inner.remove(service, account);
    }

    void waitUntilAnswered() { m_answered.get_future().wait(); }
    void release() { m_release.set_value(); }

private:
    // Held by reference: the wrapped backend must outlive this object.
    KeychainBackend& m_inner;
    // A promise can be fulfilled once and its future taken once, so an object of this class serves
    // a single copyMatching; a second call would throw std::future_error.
    std::promise<void> m_answered;
    std::promise<void> m_release;
};

class CachedKeychainStoreTest : public testing::Test {
protected:
    // Stores made here share the fixture's backend but not a cache, so each new one starts out
    // knowing nothing.
    CachedKeychainStore makeStore(CachedKeychainStore::Seconds timeout = readTimeout,
                                  std::optional<KeychainTrustedAccess> access = std::nullopt)
    {
        // The store is built directly in the caller's variable, so it need not be copyable or
        // movable.
        return CachedKeychainStore(backend, service, KeychainAccessible::whenUnlockedThisDeviceOnly, timeout,
                                   std::move(access));
    }

    MemoryKeychainBackend backend;
};

}  // namespace

TEST_F(CachedKeychainStoreTest, RoundTripsValuesThroughTheKeychain)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool isText;
    };
    // The explicit length 9 in the binary case covers three raw bytes and the six of " token";
    // without it the string would end at the leading zero byte and be empty. The byte 0xff cannot
    // occur in UTF-8, so this value does not count as text.
    const std::vector<Case> cases = {
        {"token", "vt_live_8f2c", true},
        {"korean", "비밀 토큰", true},
        {"empty", "", true},
        {"binary", std::string("\x00\xff\xfe token", 9), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CachedKeychainStore writer = makeStore();
        ASSERT_TRUE(writer.setData(c.bytes, c.name));
        EXPECT_EQ(writer.lastError(), std::nullopt);

        // A new store has no cache: this is the keychain's answer.
        CachedKeychainStore reader = makeStore();
        const int readsBefore = backend.readCount();
        EXPECT_EQ(reader.data(c.name).value(), c.bytes);
        EXPECT_EQ(backend.readCount(), readsBefore + 1);
        EXPECT_TRUE(reader.has(c.name));
        // For bytes that are not text string() succeeds with no value, although data() has just
        // returned them.
        EXPECT_EQ(reader.string(c.name).value(), c.isText ? std::optional(c.bytes) : std::nullopt);

        const std::optional<MemoryKeychainBackend::Item> item = backend.item(service, c.name);
        ASSERT_TRUE(item.has_value());
        EXPECT_EQ(item->accessible, KeychainAccessible::whenUnlockedThisDeviceOnly);
    }
}

TEST_F(CachedKeychainStoreTest, WritingAnExistingItemUpdatesItAndKeepsItsAccessList)
{
    CachedKeychainStore first = makeStore(readTimeout, KeychainTrustedAccess{"Dorvale", {}});
    ASSERT_TRUE(first.set("old", account));
    const std::optional<KeychainAccess> accessAfterAdd = backend.item(service, account)->access;
    ASSERT_TRUE(accessAfterAdd.has_value());
    EXPECT_EQ(accessAfterAdd->label, "Dorvale");

    // This store has no trusted access and a different accessibility. Because the item exists the
    // write updates it, which changes the accessibility and leaves the access list from the first
    // add untouched.
    CachedKeychainStore second(backend, service, KeychainAccessible::afterFirstUnlock, readTimeout);
    ASSERT_TRUE(second.set("new", account));
    const MemoryKeychainBackend::Item item = *backend.item(service, account);
    EXPECT_EQ(item.value, "new");
    EXPECT_EQ(item.accessible, KeychainAccessible::afterFirstUnlock);
    EXPECT_EQ(item.access, accessAfterAdd);
    EXPECT_EQ(first.string(account).value(), "old") << "a store answers from its own cache";
    first.invalidate(account);
    EXPECT_EQ(first.string(account).value(), "new");
}

TEST_F(CachedKeychainStoreTest, AddRefusedWithAccessListIsRetriedWithout)
{
    // The backend now refuses an add that carries an access list. The store tries again without
    // one, so the secret is saved at the price of the list, and set still reports success.
    backend.setAddsWithAccessFail(true);
    CachedKeychainStore trusted = makeStore(readTimeout, KeychainTrustedAccess{"Dorvale", {}});
    ASSERT_TRUE(trusted.set("secret-a", account));
    EXPECT_EQ(backend.item(service, account)->access, std::nullopt);
    EXPECT_EQ(backend.item(service, account)->value, "secret-a");

    // Without trusted access there is nothing to drop: a refused add is the failure.
    backend.setAddsFail(true);
    CachedKeychainStore plain = makeStore();
    EXPECT_FALSE(plain.set("secret-b", "other"));
    EXPECT_EQ(backend.item(service, "other"), std::nullopt);
}

TEST_F(CachedKeychainStoreTest, AnswersRepeatedReadsFromItsCacheUntilInvalidated)
{
    struct Case {
        const char* name;
        // Lambdas that capture nothing convert to this plain pointer; they can still name account
        // because it is a constant at namespace scope.
        void (*invalidate)(CachedKeychainStore&);
    };
    const std::vector<Case> cases = {
        {"one account", [](CachedKeychainStore& store) { store.invalidate(account); }},
        {"everything", [](CachedKeychainStore& store) { store.invalidate(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case leaves its item in the shared backend, so it is removed here for the
        // second case to start from absence as well.
        CachedKeychainStore cleaner = makeStore();
        ASSERT_TRUE(cleaner.remove(account));

        CachedKeychainStore store = makeStore();
        EXPECT_EQ(store.data(account), KeychainRead::absent());
        const int reads = backend.readCount();

        // Another process adds the item: the known absence still answers, from memory.
        CachedKeychainStore other = makeStore();
        ASSERT_TRUE(other.set("added elsewhere", account));
        EXPECT_EQ(store.data(account).value(), std::nullopt);
        EXPECT_FALSE(store.has(account));
        EXPECT_EQ(backend.readCount(), reads);

        c.invalidate(store);
        EXPECT_EQ(store.string(account).value(), "added elsewhere");
        // Exactly one more read reaches the backend after the invalidation; the repeat below is
        // answered from memory again.
        EXPECT_EQ(backend.readCount(), reads + 1);
        EXPECT_EQ(store.string(account).value(), "added elsewhere");
        EXPECT_EQ(backend.readCount(), reads + 1);
    }
}

TEST_F(CachedKeychainStoreTest, ReadThatTimesOutFailsIsFlaggedAndNotCached)
{
    CachedKeychainStore writer = makeStore();
    ASSERT_TRUE(writer.set("cached value", "cached"));
    ASSERT_TRUE(writer.set("slow value", account));

    CachedKeychainStore store = makeStore(shortTimeout);
    // Read once before the delay is set, so that this value is in the cache and can be served
    // while the backend is stalled.
    ASSERT_EQ(store.string("cached").value(), "cached value");
    backend.setReadDelay(10s);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(store.data(account), KeychainRead::failed());
    // Five seconds lie between the 1 s limit and the 10 s stall, so passing shows that the store
    // gave up and did not wait the read out, with room for a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_TRUE(store.lastReadTimedOut());

    // A cache hit clears the flag.
    EXPECT_EQ(store.string("cached").value(), "cached value");
    EXPECT_FALSE(store.lastReadTimedOut());

    // The stalled read finishes after the store gave up; its answer is dropped, so the
    // next read asks the keychain again.
    const int reads = backend.readCount();
    backend.setReadDelay(0ms);
    // The total already includes the stalled read, so once as many reads have finished none is
    // still under way.
    ASSERT_TRUE(waitForFinishedReads(backend, reads));
    EXPECT_EQ(store.string(account).value(), "slow value");
    EXPECT_EQ(backend.readCount(), reads + 1);
    EXPECT_FALSE(store.lastReadTimedOut());
}

TEST_F(CachedKeychainStoreTest, ReadOutlivingItsStoreTouchesNothingFreed)
{
    {
        CachedKeychainStore store = makeStore(20ms);
        ASSERT_TRUE(store.set("value", account));
        // The write filled the cache; without this the next read would be answered from memory and
        // not time out.
        store.invalidate();
        backend.setReadDelay(10s);
        EXPECT_EQ(store.data(account), KeychainRead::failed());
        EXPECT_TRUE(store.lastReadTimedOut());
    }
    // The store has been destroyed while its read is still running, so that read may only touch
    // what it keeps alive itself. Waiting for it also keeps the fixture's backend from going away
    // underneath it.
    const int reads = backend.readCount();
    backend.setReadDelay(0ms);
    EXPECT_TRUE(waitForFinishedReads(backend, reads));
}

TEST_F(CachedKeychainStoreTest, TimeOutOfZeroOrLessReadsWithoutBound)
{
    CachedKeychainStore writer = makeStore();
    ASSERT_TRUE(writer.set("value", account));
    ASSERT_TRUE(writer.set("x", "second"));
    // With a delay of 40 ms a limit of 0 or -1 s taken literally would expire at once. Here both
    // mean no limit, so the reads and the listing wait and succeed.
    backend.setReadDelay(40ms);
    for (const CachedKeychainStore::Seconds timeout : {CachedKeychainStore::Seconds(0), CachedKeychainStore::Seconds(-1)}) {
        SCOPED_TRACE(timeout.count());
        CachedKeychainStore store = makeStore(timeout);
        EXPECT_EQ(store.string(account).value(), "value");
        EXPECT_FALSE(store.lastReadTimedOut());
        EXPECT_EQ(store.listAccounts(), (std::vector<std::string>{account, "second"}));
    }
}

TEST_F(CachedKeychainStoreTest, FailedReadIsNotCachedSoALaterReadSeesTheItem)
{
    CachedKeychainStore writer = makeStore();
    ASSERT_TRUE(writer.set("token", account));

    // A locked or unreachable keychain: neither the item nor its absence is known.
    CachedKeychainStore store = makeStore();
    backend.setReadsFail(true);
    EXPECT_EQ(store.data(account), KeychainRead::failed());
    // has() says false for a failed read just as for an absent item; a caller that must tell them
    // apart has to use data().
    EXPECT_FALSE(store.has(account));
    EXPECT_FALSE(store.lastReadTimedOut()) << "a failure is not a time-out";

    backend.setReadsFail(false);
    const int reads = backend.readCount();
    // The failure left no entry behind, so this read goes to the backend and finds the item; the
    // one further down succeeds from the cache even though reads fail again.
    EXPECT_EQ(store.string(account), KeychainRead::found("token"));
    EXPECT_EQ(backend.readCount(), reads + 1);
    backend.setReadsFail(true);
    EXPECT_EQ(store.string(account), KeychainRead::found("token")) << "the value is cached";
}

TEST_F(CachedKeychainStoreTest, ReadFinishingAfterANewerChangeNeverCachesTheOldSecret)
{
    struct Case {
        const char* name;
        // ASSERT_TRUE returns from the function it stands in, which must therefore return void; in
        // these lambdas it ends the lambda and not the test.
        void (*change)(CachedKeychainStore&);
        KeychainRead expected;
    };
    const std::vector<Case> cases = {
        {"write", [](CachedKeychainStore& store) { ASSERT_TRUE(store.set("new secret", account)); },
         KeychainRead::found("new secret")},
        {"delete", [](CachedKeychainStore& store) { ASSERT_TRUE(store.remove(account)); }, KeychainRead::absent()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh pair is needed for each case because a held backend serves one read. The store
        // and held refer to what is declared before them, and destruction in reverse order keeps
        // those references valid.
        MemoryKeychainBackend inner;
        HeldReadBackend held(inner);
        CachedKeychainStore store(held, service, KeychainAccessible::whenUnlockedThisDeviceOnly, readTimeout);
        ASSERT_TRUE(store.set("old secret", account));
        // Setting the value cached it, so the entry is dropped to send the reader to the backend.
        store.invalidate(account);

        // The steps are forced into one order: the read gets its answer, the change completes, and
        // only then does the read return. A store that cached late answers unchecked would now put
        // "old secret" over the new value or bring a deleted item back.
        std::thread reader([&] { (void)store.data(account); });
        held.waitUntilAnswered();  // the read holds "old secret" now
        c.change(store);
        held.release();
        reader.join();

        const int reads = inner.readCount();
        EXPECT_EQ(store.data(account), c.expected);
        EXPECT_EQ(inner.readCount(), reads) << "answered from the cache the change filled";
    }
}

TEST_F(CachedKeychainStoreTest, ListsAccountsSortedUncachedAndEmptyOnTimeOut)
{
    CachedKeychainStore store = makeStore(shortTimeout);
    for (const char* name : {"zeta", "alpha", "mid"}) {
        ASSERT_TRUE(store.set("v", name));
    }
    // Both stores use the same backend, so "beta" would appear in the first listing if accounts
    // were not kept apart by service.
    CachedKeychainStore otherService(backend, "another.service", KeychainAccessible::whenUnlocked, readTimeout);
    ASSERT_TRUE(otherService.set("v", "beta"));

    EXPECT_EQ(store.listAccounts(), (std::vector<std::string>{"alpha", "mid", "zeta"}));
    ASSERT_TRUE(otherService.set("v", "omega"));
    EXPECT_EQ(otherService.listAccounts(), (std::vector<std::string>{"beta", "omega"}));

    backend.setReadDelay(10s);
    // A listing has no way to report failure: a time-out gives the same empty list as a service
    // without accounts.
    EXPECT_EQ(store.listAccounts(), std::vector<std::string>{});
    EXPECT_FALSE(store.lastReadTimedOut()) << "a listing leaves the read flag alone";
    backend.setReadDelay(0ms);
}

TEST_F(CachedKeychainStoreTest, DeletionRemembersAbsenceOnlyWhenTheItemIsGone)
{
    CachedKeychainStore store = makeStore();
    ASSERT_TRUE(store.set("to delete", account));
    ASSERT_TRUE(store.remove(account));
    EXPECT_EQ(backend.item(service, account), std::nullopt);
    const int reads = backend.readCount();
    // The deletion itself recorded the absence, so no backend read is needed to answer.
    EXPECT_EQ(store.data(account), KeychainRead::absent());
    EXPECT_EQ(backend.readCount(), reads);

    // Deleting what is not there succeeds and is remembered as absent, too.
    CachedKeychainStore fresh = makeStore();
    EXPECT_TRUE(fresh.remove("never-written"));
    EXPECT_EQ(fresh.data("never-written"), KeychainRead::absent());
    EXPECT_EQ(backend.readCount(), reads);

    // A refused deletion is reported, and the still-present item is not hidden.
    ASSERT_TRUE(store.set("still here", account));
    backend.setRemovesFail(true);
    // After a refusal the store can vouch for neither the cached value nor its absence, so it
    // forgets the entry and lets the next read decide.
    EXPECT_FALSE(store.remove(account));
    ASSERT_TRUE(store.lastError().has_value());
    EXPECT_FALSE(store.lastError()->empty());
    EXPECT_EQ(store.string(account).value(), "still here");
    EXPECT_EQ(backend.readCount(), reads + 1) << "the entry was dropped, so the keychain was asked";

    backend.setRemovesFail(false);
    EXPECT_TRUE(store.remove(account));
    // A later success clears the error left by the refused deletion.
    EXPECT_EQ(store.lastError(), std::nullopt);
}

TEST_F(CachedKeychainStoreTest, FailedWriteIsReportedAndForgetsTheCachedValue)
{
    CachedKeychainStore store = makeStore();
    ASSERT_TRUE(store.set("old secret", account));
    // The item exists, so set works through an update, which is the call made to fail here.
    backend.setUpdatesFail(true);
    EXPECT_FALSE(store.set("new secret", account));
    ASSERT_TRUE(store.lastError().has_value());

    const int reads = backend.readCount();
    // Neither secret may remain cached after the failure: the next read costs one backend read and
    // finds that the old value is still stored.
    EXPECT_EQ(store.string(account).value(), "old secret");
    EXPECT_EQ(backend.readCount(), reads + 1);
}

TEST_F(CachedKeychainStoreTest, SecretsNeverAppearInOutputOrErrors)
{
    const std::string secret = "vt_live_DO-NOT-PRINT-7f3a";
    // Capturing begins before the store is made, so output from its construction and from every
    // call below is searched too.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    CachedKeychainStore store = makeStore(20ms);
    std::vector<std::string> errors;
    ASSERT_TRUE(store.set(secret, account));
    // An update, a deletion and an add are made to fail in turn, and the message of each is kept.
    // The item has to be deleted for real before the last step, or set would update it instead of
    // adding.
    backend.setUpdatesFail(true);
    EXPECT_FALSE(store.set(secret, account));
    errors.push_back(store.lastError().value_or(""));
    backend.setUpdatesFail(false);
    backend.setRemovesFail(true);
    EXPECT_FALSE(store.remove(account));
    errors.push_back(store.lastError().value_or(""));
    backend.setRemovesFail(false);
    ASSERT_TRUE(store.remove(account));
    backend.setAddsFail(true);
    EXPECT_FALSE(store.set(secret, account));
    errors.push_back(store.lastError().value_or(""));
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(out.find(secret), std::string::npos);
    EXPECT_EQ(err.find(secret), std::string::npos);
    for (const std::string& error : errors) {
        // An empty message would pass the search below without proving anything.
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find(secret), std::string::npos);
    }
}

TEST_F(CachedKeychainStoreTest, ConcurrentUseKeepsEachAccountConsistent)
{
    CachedKeychainStore store = makeStore();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The number is copied because the loop changes t while the thread runs; the store can be
        // shared by reference because the threads are joined before it goes out of scope.
        threads.emplace_back([&store, t] {
            const std::string name = "account-" + std::to_string(t);
            for (int i = 0; i < 50; ++i) {
                const std::string value = std::to_string(i);
                // No other thread writes to this account, so the value just set must come back
                // even when another thread's invalidate() has emptied the shared cache in between
                // and the read goes to the backend.
                EXPECT_TRUE(store.set(value, name));
                EXPECT_EQ(store.string(name).value(), value);
                if (i % 10 == 0) {
                    store.invalidate();
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < 4; ++t) {
        // Each thread writes the numbers 0 to 49 in order, so 49 must be what the keychain holds
        // in the end.
        EXPECT_EQ(backend.item(service, "account-" + std::to_string(t))->value, "49");
    }
}
