// The one image provider over both picture stores: the catalogue's heroes and the detail
// sheets' pictures, decoded off the GUI thread to the size asked, cached, and refused
// over the pixel limit.

#include "Dorvale/StoreImageProvider.h"

#include "Dorvale/AppIconResolver.h"
#include "Dorvale/HeroImageCache.h"
#include "Dorvale/HeroImageSource.h"
#include "Dorvale/ProductImageStore.h"

#include "QmlHarness.h"
#include "SoftwareStoreFixture.h"

#include <QBuffer>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickTextureFactory>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

using namespace Dorvale;
using namespace DorvaleTest;

namespace {

/// A one-bit PNG whose header claims 10,000 × 10,000 pixels, cheap to make.
QByteArray hugePng()
{
    QImage image(10'000, 10'000, QImage::Format_Mono);
    image.fill(0);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

enum class Store { hero, product };

/// Both stores behind their providers, as the application sets them up.
struct Providers {
    HeroImageCache heroes;
    std::shared_ptr<ProductImageStore> pictures = std::make_shared<ProductImageStore>();
    StoreImageProvider hero{std::make_shared<HeroImageSource>(heroes), 1024};
    StoreImageProvider product{pictures, 1024};

    /// Holds the bytes in the store and answers the address that names them.
    QString put(Store store, std::int64_t id, const QByteArray& bytes)
    {
        if (store == Store::hero) {
            heroes.insert(id, bytes);
            return QStringLiteral("%1/%2").arg(id).arg(bytes.size());
        }
        const QString key = QStringLiteral("%1/g0/1").arg(id);
        pictures->put(key, bytes);
        return key;
    }
    StoreImageProvider& of(Store store) { return store == Store::hero ? hero : product; }
};

/// Pictures that take as long as the test wants: every lookup waits until the gate
/// opens (or a minute passes, so that a mistake fails instead of hanging).
class GatedImages final : public StoredImages {
public:
    explicit GatedImages(QByteArray bytes)
        : m_bytes(std::move(bytes))
    {
    }

    QByteArray encoded(const QString& /*id*/) const override
    {
        std::unique_lock lock(m_mutex);
        ++m_entered;
        m_changed.notify_all();
        m_changed.wait_for(lock, std::chrono::minutes(1), [this] { return m_open; });
        return m_bytes;
    }
    QImage decode(const QByteArray& bytes, QSize /*requestedSize*/) const override { return QImage::fromData(bytes); }

    void open()
    {
        const std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    /// Lookups begun so far.
    int entered() const
    {
        const std::lock_guard lock(m_mutex);
        return m_entered;
    }

private:
    QByteArray m_bytes;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    mutable int m_entered = 0;
    bool m_open = false;
};

}  // namespace

TEST(StoreImageProviderTest, EachStoreDecodesToItsSizeAndBothRefuseHugePictures)
{
    const QByteArray huge = hugePng();
    struct Case {
        const char* name;
        Store store;
        QByteArray bytes;
        QSize requested;
        QSize expected;  ///< invalid: no picture, the view's fallback
    };
    const std::vector<Case> cases{
        // Heroes are read for an icon of the requested side.
        {"hero at the icon's side", Store::hero, SoftwareStoreFixture::png(400, 300), QSize(52, 52), QSize(52, 39)},
        {"hero without a size asked reads at 52", Store::hero, SoftwareStoreFixture::png(400, 300), QSize(),
         QSize(52, 39)},
        {"hero that does not decode", Store::hero, QByteArray("not an image"), QSize(52, 52), QSize()},
        {"hero over the pixel limit", Store::hero, huge, QSize(52, 52), QSize()},
        // Detail pictures fit the view's source size and are never enlarged.
        {"picture scaled down to fit", Store::product, SoftwareStoreFixture::png(1800, 600), QSize(900, 600),
         QSize(900, 300)},
        {"picture never enlarged", Store::product, SoftwareStoreFixture::png(120, 80), QSize(900, 600), QSize(120, 80)},
        {"picture with one side given", Store::product, SoftwareStoreFixture::png(640, 480), QSize(320, 0),
         QSize(320, 240)},
        {"picture that is markup", Store::product, QByteArray("<svg onload=x>"), QSize(320, 320), QSize()},
        {"picture over the pixel limit", Store::product, huge, QSize(320, 320), QSize()},
    };
    std::int64_t id = 1;
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        Providers providers;
        const QString address = providers.put(entry.store, ++id, entry.bytes);
        StoreImageProvider& provider = providers.of(entry.store);
        const QImage image = provider.imageFor(address, entry.requested);
        EXPECT_EQ(image.isNull() ? QSize() : image.size(), entry.expected);
        // Refused pictures are not even decoded.
        EXPECT_EQ(provider.decodeCount(), entry.bytes == huge ? 0 : 1);
    }
}

TEST(StoreImageProviderTest, AddressesNamingNothingAnswerNoPictureAndAnswersAreCached)
{
    for (const Store store : {Store::hero, Store::product}) {
        SCOPED_TRACE(store == Store::hero ? "hero" : "product");
        Providers providers;
        const QString address = providers.put(store, 7, SoftwareStoreFixture::png(200, 100));
        StoreImageProvider& provider = providers.of(store);
        EXPECT_EQ(provider.imageFor(address, QSize(100, 100)).size(), QSize(100, 50));
        EXPECT_EQ(provider.imageFor(address, QSize(100, 100)).size(), QSize(100, 50));
        EXPECT_EQ(provider.decodeCount(), 1) << "the second answer comes from the cache";
        EXPECT_EQ(provider.imageFor(address, QSize(50, 50)).size(), QSize(50, 25)) << "another size decodes anew";
        EXPECT_EQ(provider.decodeCount(), 2);
        EXPECT_TRUE(provider.imageFor(QStringLiteral("8/g0/1"), QSize(100, 100)).isNull());
        EXPECT_TRUE(provider.imageFor(QStringLiteral("no address"), QSize(100, 100)).isNull());
    }
    // A hero address whose byte count is not the held picture's names nothing: the icon
    // asks again under the new count.
    Providers providers;
    providers.put(Store::hero, 7, SoftwareStoreFixture::png(200, 100));
    EXPECT_TRUE(providers.hero.imageFor(QStringLiteral("7/12"), QSize(52, 52)).isNull());
    // Closing a sheet forgets its pictures.
    providers.put(Store::product, 7, SoftwareStoreFixture::png(200, 100));
    providers.pictures->removePrefix(QStringLiteral("7/"));
    EXPECT_TRUE(providers.pictures->bytes(QStringLiteral("7/g0/1")).isEmpty());
}

TEST(StoreImageProviderTest, RequestsAreDecodedOffTheGuiThread)
{
    Providers providers;
    const std::size_t guiDecodesBefore = AppIconResolver::guiThreadDecodes();
    for (const Store store : {Store::hero, Store::product}) {
        SCOPED_TRACE(store == Store::hero ? "hero" : "product");
        const QString address = providers.put(store, 3, SoftwareStoreFixture::png(300, 300));
        std::unique_ptr<QQuickImageResponse> response(
            providers.of(store).requestImageResponse(address, QSize(64, 64)));
        QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
        ASSERT_TRUE(finished.count() > 0 || finished.wait(20000));
        std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->image().size(), QSize(64, 64));
        EXPECT_TRUE(response->errorString().isEmpty());
    }
    EXPECT_EQ(AppIconResolver::guiThreadDecodes(), guiDecodesBefore);
}

TEST(StoreImageProviderTest, AnEngineThatGoesWithPicturesInFlightFreesEveryResponse)
{
    auto images = std::make_shared<GatedImages>(SoftwareStoreFixture::png(40, 40));
    auto engine = std::make_unique<QQmlEngine>();
    engine->addImageProvider(QString::fromLatin1(StoreImageProvider::productProviderId),
                             new StoreImageProvider(images, 1024));
    QQmlComponent component(engine.get());
    // More pictures than the provider has threads: some requests wait unstarted.
    component.setData("import QtQuick\nItem { Repeater { model: 5; Image { asynchronous: true; cache: false; "
                      "source: 'image://product/' + index } } }",
                      QUrl(QStringLiteral("qrc:/test/Teardown.qml")));
    std::unique_ptr<QObject> root(component.create());
    ASSERT_NE(root, nullptr) << component.errorString().toStdString();
    ASSERT_TRUE(QmlHarness::waitFor([&] { return images->entered() == 2; }, 30000))
        << "both provider threads hold a picture";

    // The pictures come only after the engine's image reader has stopped: the moment a
    // late answer has no one left to free it.
    const QList<QThread*> readers = engine->findChildren<QThread*>();
    ASSERT_EQ(readers.size(), 1);
    QObject::connect(readers.front(), &QThread::finished, [&images] { images->open(); });
    root.reset();
    engine.reset();

    EXPECT_TRUE(QmlHarness::waitFor([&] { return images.use_count() == 1; }, 30000))
        << "a response, and the provider it holds, outlived the engine";
    EXPECT_EQ(images->entered(), 2) << "pictures not started for a gone engine are never made";
}
