// Hero pictures and the product detail load of the real model over the real facade,
// against the loopback store that serves PNG heroes.

#include "Dorvale/AppModel.h"

#include "Dorvale/AppIconResolver.h"

#include "PollUntil.h"
#include "QmlHarness.h"
#include "SoftwareStoreFixture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

using namespace Dorvale;
using namespace DorvaleTest;

namespace {

// Runs a real AppModel against a loopback store that scripts a product list and a picture reply
// per product, then judges the model by two things: how often the store was asked for each
// picture, and what the picture cache holds. A test scripts the replies first, signs in,
// refreshes, and waits until no product is marked as loading before it reads either. Request
// counts add up over a test, so later steps compare against an earlier snapshot. The decode
// counter taken at construction shows whether pictures were decoded on the GUI thread.
class AppModelHeroTest : public SoftwareStoreFixture {
protected:
    /// Products 1…count, each naming "hero.png".
    void serveProducts(int count)
    {
        std::vector<std::string> items;
        for (int id = 1; id <= count; ++id) {
            // The products share one picture name, so requests are told apart by the product id in
            // the path.
            items.push_back(item(id, productName(id), std::nullopt, "hero.png"));
        }
        serveCatalogue(items);
    }
    // A snapshot of the requests so far. Products that were never asked for are entered with 0, so
    // the map has the keys 1 to count and can be compared whole.
    [[nodiscard]] std::map<std::int64_t, std::size_t> heroRequestCounts(int count) const
    {
        std::map<std::int64_t, std::size_t> counts;
        for (int id = 1; id <= count; ++id) {
            counts[id] = heroRequests(id);
        }
        return counts;
    }
    /// Refreshes and waits until the loaders it started have finished.
    static void refreshAndLoad(AppModel& model)
    {
        // A failed ASSERT returns from this helper only; the calling test goes on. The same holds
        // for waitForHeroes.
        ASSERT_TRUE(refreshAndWait(model));
        ASSERT_TRUE(QmlHarness::waitFor([&] { return model.heroLoadingIDs().empty(); }, 30000));
    }
    static void waitForHeroes(AppModel& model)
    {
        // The set of loading ids is also empty when a load claimed nothing, so that condition
        // alone can hold at once; settling comes first.
        QmlHarness::settle();
        ASSERT_TRUE(QmlHarness::waitFor([&] { return model.heroLoadingIDs().empty(); }, 30000));
    }
    // A product without a cache entry gives QSize(), which is -1 by -1, so a missing picture fails
    // the size comparison instead of dereferencing an empty optional.
    [[nodiscard]] static QSize cachedSize(AppModel& model, std::int64_t id)
    {
        const std::optional<QByteArray> bytes = model.heroImages().find(id);
        return bytes ? decodedSize(*bytes) : QSize();
    }

    // The counter is static and outlives a single test. gtest builds a new fixture per test, so
    // this baseline leaves out decodes made by earlier ones.
    const std::size_t m_guiDecodesBefore = AppIconResolver::guiThreadDecodes();
};

}  // namespace

TEST_F(AppModelHeroTest, ARefreshFetchesEachMissingPictureOnceAndRetriesFetchFailures)
{
    serveProducts(5);
    // Five outcomes side by side: a picture too large, one small enough, a failed fetch, and
    // undecodable bytes in a small and a large size. 400x300 is scaled by 128/400 = 0.32 to
    // 128x96.
    serveHero(1, png(400, 300));
    serveHero(2, png(64, 32));
    serveHero(3, "gone", 404);
    serveHero(4, "not an image");
    serveHero(5, QByteArray(2 * 1024 * 1024, 'x'));
    AppModel model(setup());
    signIn(model);
    refreshAndLoad(model);

    EXPECT_EQ(cachedSize(model, 1), QSize(128, 96)) << "scaled to 128 pixels";
    EXPECT_EQ(cachedSize(model, 2), QSize(64, 32)) << "never enlarged";
    EXPECT_FALSE(model.heroImages().contains(3)) << "a failed fetch leaves no entry";
    EXPECT_EQ(model.heroImages().find(4), QByteArray("not an image")) << "small bytes that are no image stay";
    EXPECT_FALSE(model.heroImages().contains(5)) << "large bytes that are no image are not kept";
    EXPECT_EQ(model.heroImageSize(1), model.heroImages().sizeOf(1));
    EXPECT_EQ(model.heroImageSize(3), 0);
    EXPECT_EQ(model.property("heroLoading").toList(), QVariantList());

    struct Step {
        const char* name;
        std::function<void()> load;
        // Has to name all five products, zeros included, because it is compared with a map that
        // holds all five.
        std::map<std::int64_t, std::size_t> fetched;  ///< new requests per product
    };
    // Product 3 answers 404 each time, so every step that asks for it adds one request. Product 5
    // has no cache entry either, yet is not asked for again: its fetch succeeded and only the
    // decoding failed.
    const Step steps[] = {
        {"all again: only the failed fetch", [&] { model.loadHeroesForVisible(); }, {{1, 0}, {2, 0}, {3, 1}, {4, 0}, {5, 0}}},
        {"one that is cached", [&] { model.ensureHero(1); }, {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}},
        {"one that failed", [&] { model.ensureHero(3); }, {{1, 0}, {2, 0}, {3, 1}, {4, 0}, {5, 0}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const auto before = heroRequestCounts(5);
        step.load();
        waitForHeroes(model);
        auto after = heroRequestCounts(5);
        for (auto& [id, count] : after) {
            // Turns totals into requests made by this step. For product 3 the refresh made 1 and
            // the first step raises it to 2, so 2 - 1 = 1 remains.
            count -= before.at(id);
        }
        EXPECT_EQ(after, step.fetched);
    }
    EXPECT_EQ(AppIconResolver::guiThreadDecodes(), m_guiDecodesBefore) << "pictures are scaled on the fetching threads";
}

TEST_F(AppModelHeroTest, APictureThatDoesNotDecodeIsRememberedUntilTheNextRefresh)
{
    serveProducts(3);
    // Products 2 and 3 both fail to decode, but only the small bytes of 2 stay in the cache. The
    // test shows that both are marked, and that a refresh treats them differently.
    serveHero(1, png(40, 40));
    serveHero(2, "not an image");
    serveHero(3, QByteArray(2 * 1024 * 1024, 'x'));
    AppModel model(setup());
    signIn(model);
    refreshAndLoad(model);
    ASSERT_EQ(heroRequestCounts(3), (std::map<std::int64_t, std::size_t>{{1, 1}, {2, 1}, {3, 1}}));

    // Cards built again and again (scrolling, switching sections) ask again: nothing is
    // fetched, and the kept bytes of 2 are not handed to a view that would decode them.
    for (int round = 0; round < 5; ++round) {
        model.loadHeroesForVisible();
        for (const qint64 id : {1, 2, 3}) {
            model.ensureHero(id);
        }
        waitForHeroes(model);
    }
    EXPECT_EQ(heroRequestCounts(3), (std::map<std::int64_t, std::size_t>{{1, 1}, {2, 1}, {3, 1}}));
    EXPECT_GT(model.heroInfo(1).value("byteCount").toLongLong(), 0);
    EXPECT_EQ(model.heroInfo(2).value("byteCount").toLongLong(), 0) << "the view shows the placeholder";
    EXPECT_EQ(model.heroInfo(3).value("byteCount").toLongLong(), 0);
    EXPECT_TRUE(model.isHeroUndecodable(2));
    EXPECT_TRUE(model.isHeroUndecodable(3));
    EXPECT_FALSE(model.isHeroUndecodable(1));

    // A refresh tries the one that was not kept once more, and the store now has a picture.
    serveHero(3, png(50, 50));
    refreshAndLoad(model);
    EXPECT_EQ(heroRequestCounts(3), (std::map<std::int64_t, std::size_t>{{1, 1}, {2, 1}, {3, 2}}));
    EXPECT_FALSE(model.isHeroUndecodable(3));
    EXPECT_EQ(cachedSize(model, 3), QSize(50, 50));
    EXPECT_TRUE(model.isHeroUndecodable(2)) << "kept bytes are not fetched again, so they stay marked";
}

TEST_F(AppModelHeroTest, AnIdBeingFetchedIsNotFetchedAgain)
{
    serveProducts(2);
    // The delayed reply keeps product 1 loading after the list has arrived. That is why
    // refreshAndWait is used below and not refreshAndLoad, which would wait the picture out.
    serveHero(1, png(40, 40), 200, 600);
    serveHero(2, png(40, 40));
    AppModel model(setup());
    signIn(model);
    ASSERT_TRUE(refreshAndWait(model));
    ASSERT_TRUE(model.isHeroLoading(1));
    // Created after the refresh, so it counts only what follows: neither call below may announce a
    // change for an id already claimed.
    QSignalSpy changes(&model, &AppModel::heroStateChanged);
    model.ensureHero(1);
    model.loadHeroesForVisible();
    EXPECT_EQ(changes.count(), 0) << "nothing to claim, nothing written";
    waitForHeroes(model);
    EXPECT_EQ(heroRequests(1), 1u);
    EXPECT_EQ(cachedSize(model, 1), QSize(40, 40));
}

TEST_F(AppModelHeroTest, ADetailLoadReplacesThePictureWithA256PixelOne)
{
    serveProducts(2);
    const QByteArray original = png(400, 300);
    serveHero(1, original);
    serveHero(2, png(40, 40));
    AppModel model(setup());
    signIn(model);
    refreshAndLoad(model);
    ASSERT_EQ(cachedSize(model, 1), QSize(128, 96));

    // Empty until the callback runs, so it serves as the done flag too. The callback writes to it
    // by reference, hence the wait before anything reads it.
    std::optional<AppModel::ProductDetailOutcome> outcome;
    const int revision = model.heroRevision();
    model.loadProductDetail(1, [&](AppModel::ProductDetailOutcome loaded) { outcome = std::move(loaded); });
    ASSERT_TRUE(QmlHarness::waitFor([&] { return outcome.has_value(); }, 60000));
    // Null when the outcome holds something other than a detail, so it is asserted before use.
    const auto* detail = std::get_if<DorvaleCore::SoftwareProductDetail>(&*outcome);
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->row.name, "P1");
    EXPECT_EQ(detail->heroImageData, original.toStdString()) << "the caller gets the picture as the store gave it";
    // The cached copy is made from the 400x300 original, not from the 128 pixel one: 256/400 =
    // 0.64 gives 256x192.
    EXPECT_EQ(cachedSize(model, 1), QSize(256, 192));
    EXPECT_GT(model.heroRevision(), revision);

    // The detail sheet's form: a request number, then the detail or the error's text.
    QSignalSpy loaded(&model, &AppModel::productDetailLoaded);
    const int first = model.loadProductDetail(qint64(2));
    const int second = model.loadProductDetail(qint64(99));
    ASSERT_TRUE(QmlHarness::waitFor([&] { return loaded.count() == 2; }, 60000));
    for (const QList<QVariant>& arguments : loaded) {
        const int request = arguments.at(0).toInt();
        SCOPED_TRACE(request);
        // The two loads may finish in either order, so each signal is matched by its request
        // number. Its arguments are the request, the product id, the detail (null on failure) and
        // the error text (empty on success).
        if (request == first) {
            EXPECT_EQ(arguments.at(1).toLongLong(), 2);
            const QVariantMap value = arguments.at(2).toMap();
            EXPECT_EQ(value.value("row").toMap().value("name").toString(), "P2");
            EXPECT_EQ(value.value("heroImageData").toByteArray(), png(40, 40));
            EXPECT_TRUE(arguments.at(3).toString().isEmpty());
        } else {
            EXPECT_EQ(request, second);
            EXPECT_TRUE(arguments.at(2).isNull());
            EXPECT_FALSE(arguments.at(3).toString().isEmpty()) << "an unknown product fails";
        }
    }
    EXPECT_FALSE(model.heroImages().contains(99));
    EXPECT_EQ(AppIconResolver::guiThreadDecodes(), m_guiDecodesBefore);
}

TEST_F(AppModelHeroTest, AtMostSixFetchesRunAtOnce)
{
    // More products than the limit allows at once, so some fetches have to wait in the queue.
    constexpr int count = 20;
    serveProducts(count);
    std::atomic<int> running = 0;
    std::atomic<int> peak = 0;
    const std::string picture = png(40, 40).toStdString();
    for (int id = 1; id <= count; ++id) {
        m_server.handle("GET", "/api/products/" + std::to_string(id) + "/content-assets/hero.png",
                        [&](const TestSupport::RecordedRequest&) {
                            const int now = ++running;
                            int seen = peak.load();
                            // Raises the peak without losing a concurrent update. With now = 3 and
                            // seen = 2 it stores 3; if another handler has stored 4 meanwhile, the
                            // exchange fails, seen becomes 4 and the loop ends.
                            while (now > seen && !peak.compare_exchange_weak(seen, now)) {
                            }
                            // The first fetch is answered once a second is asked, so fetches
                            // overlap at any speed (one at a time would let it wait in vain).
                            EXPECT_TRUE(TestSupport::pollUntil([&] { return peak.load() >= 2; }));
                            std::this_thread::sleep_for(std::chrono::milliseconds(150));
                            // Lowered before the reply is returned, so a fetch started on
                            // receiving that reply is not counted together with this one.
                            --running;
                            return TestSupport::ScriptedReply{.body = picture, .contentType = "image/png"};
                        });
    }
    AppModel model(setup());
    signIn(model);
    refreshAndLoad(model);
    EXPECT_EQ(model.heroImages().count(), static_cast<std::size_t>(count));
    EXPECT_LE(peak, HeroFetchQueue::defaultLimit);
    EXPECT_GE(peak, 2) << "fetches do overlap";
    EXPECT_LE(model.heroFetches().peakRunning(), HeroFetchQueue::defaultLimit);
}

TEST_F(AppModelHeroTest, TheCacheStaysWithinItsBytesAndRefetchesWhatItDropped)
{
    serveProducts(4);
    for (int id = 1; id <= 4; ++id) {
        serveHero(id, png(40, 40));
    }
    AppModel model(setup());
    signIn(model);
    refreshAndLoad(model);
    ASSERT_EQ(model.heroImages().count(), 4u);
    // The four pictures are identical, so one size stands for each entry.
    const qsizetype one = model.heroImages().sizeOf(1);

    // Room for two: the two least recently stored go.
    const std::vector<std::int64_t> dropped = model.heroImages().setCapacity(one * 2 + one / 2);
    ASSERT_EQ(dropped.size(), 2u);
    EXPECT_LE(model.heroImages().byteCount(), model.heroImages().capacity());

    const auto before = heroRequestCounts(4);
    // Takes the id from the returned list because the order in which the fetches were stored is
    // not fixed. Storing it again would make three entries in room for two and a half, so another
    // is dropped and the count stays at 2.
    model.ensureHero(dropped.front());
    waitForHeroes(model);
    EXPECT_EQ(heroRequests(dropped.front()), before.at(dropped.front()) + 1);
    EXPECT_TRUE(model.heroImages().contains(dropped.front()));
    EXPECT_EQ(model.heroImages().count(), 2u);
}
