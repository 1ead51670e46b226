#include "Dorvale/HeroFetchQueue.h"
#include "Dorvale/HeroImageCache.h"

#include "PollUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace Dorvale;

namespace {

QByteArray bytes(qsizetype size)
{
    return QByteArray(size, 'p');
}

}  // namespace

TEST(HeroImageCacheTest, DropsTheLeastRecentlyUsedToStayWithinItsBytes)
{
    HeroImageCache cache(100);
    EXPECT_TRUE(cache.insert(1, bytes(40)).empty());
    EXPECT_TRUE(cache.insert(2, bytes(40)).empty());
    ASSERT_TRUE(cache.find(1).has_value());  // 1 is now more recent than 2
    EXPECT_EQ(cache.insert(3, bytes(40)), (std::vector<std::int64_t>{2}));
    EXPECT_TRUE(cache.contains(1));
    EXPECT_FALSE(cache.contains(2));
    EXPECT_EQ(cache.byteCount(), 80);

    // Peeking is no use: contains and sizeOf leave the order as it is.
    EXPECT_TRUE(cache.contains(1));
    EXPECT_EQ(cache.sizeOf(1), 40);
    EXPECT_EQ(cache.insert(4, bytes(30)), (std::vector<std::int64_t>{1}));

    // Replacing an entry counts only its new size and makes it the most recent.
    EXPECT_TRUE(cache.insert(3, bytes(10)).empty());
    EXPECT_EQ(cache.byteCount(), 40);
    EXPECT_EQ(cache.insert(5, bytes(70)), (std::vector<std::int64_t>{4}));
    EXPECT_EQ(cache.byteCount(), 80);

    EXPECT_EQ(cache.setCapacity(75), (std::vector<std::int64_t>{3}));
    EXPECT_EQ(cache.count(), 1u);
}

TEST(HeroImageCacheTest, KeepsNeitherEmptyNorOversizedPictures)
{
    HeroImageCache cache(100);
    ASSERT_TRUE(cache.insert(1, bytes(50)).empty());
    EXPECT_TRUE(cache.insert(2, QByteArray()).empty());
    EXPECT_FALSE(cache.contains(2));
    // Too large to keep: the older picture of the id goes too, nothing else does.
    EXPECT_TRUE(cache.insert(1, bytes(101)).empty());
    EXPECT_FALSE(cache.contains(1));
    EXPECT_EQ(cache.byteCount(), 0);
    EXPECT_EQ(cache.sizeOf(1), 0);
}

TEST(HeroImageCacheTest, ReadersOnOtherThreadsSeeWholePictures)
{
    HeroImageCache cache(1000);
    std::atomic<bool> torn = false;
    std::thread reader([&] {
        for (int i = 0; i < 20000; ++i) {
            if (const auto found = cache.find(i % 50); found && found->count('p') != found->size()) {
                torn = true;
            }
        }
    });
    for (int i = 0; i < 20000; ++i) {
        (void)cache.insert(i % 50, bytes(10 + i % 90));
    }
    reader.join();
    EXPECT_FALSE(torn);
    EXPECT_LE(cache.byteCount(), 1000);
}

TEST(HeroFetchQueueTest, RunsAtMostItsLimitAtOnce)
{
    std::atomic<int> ran = 0;
    std::atomic<int> begun = 0;
    {
        HeroFetchQueue queue;
        EXPECT_EQ(queue.limit(), 6);
        for (int i = 0; i < 30; ++i) {
            queue.start([&](std::stop_token) {
                // The first fetch waits for a second to begin, so fetches overlap at any
                // speed (a queue that runs one at a time lets it wait in vain).
                ++begun;
                EXPECT_TRUE(TestSupport::pollUntil([&] { return begun.load() >= 2; }));
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                ++ran;
            });
        }
        queue.waitForDone();
        EXPECT_EQ(ran, 30);
        EXPECT_LE(queue.peakRunning(), 6);
        EXPECT_GE(queue.peakRunning(), 2) << "fetches do run side by side";
        EXPECT_EQ(queue.running(), 0);
    }
}

TEST(HeroFetchQueueTest, DestructionDropsWaitingFetchesAndStopsRunningOnes)
{
    std::atomic<int> started = 0;
    std::atomic<int> stopped = 0;
    // The fetches end only when stopped, so leaving the block at all shows they were.
    {
        HeroFetchQueue queue(2);
        for (int i = 0; i < 100; ++i) {
            queue.start([&](std::stop_token stop) {
                ++started;
                while (!stop.stop_requested()) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                ++stopped;
            });
        }
        while (started < 2) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    EXPECT_EQ(started, 2) << "waiting fetches never started";
    EXPECT_EQ(stopped, 2);
}
