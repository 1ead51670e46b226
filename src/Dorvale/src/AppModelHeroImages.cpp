// The model's hero pictures and the product detail load: fetched off the GUI thread, at
// most six fetches at a time, scaled to PNG where they were fetched, stored on the GUI
// thread in a cache bounded in bytes.

#include "Dorvale/AppModel.h"
#include "QtText.h"

#include "Dorvale/AppIconResolver.h"

#include <exception>
#include <utility>

using namespace Dorvale;

namespace {

// Fetches product pictures and details on workers and brings the results back to the GUI thread.
// Three pieces of state decide whether a list picture is fetched: the image cache, the ids being
// loaded and the ids whose bytes could not be decoded. fetchHeroes claims ids, a worker fetches
// and scales, and storeHero files the result and releases the claim. Loading a product's detail
// bypasses the claims and puts a larger picture into the same cache. Changes to this state go
// through noteHeroChange, which raises the revision that views can follow.
QVariant optionalBytes(const std::optional<std::string>& bytes)
{
    return bytes ? QVariant(QByteArray::fromStdString(*bytes)) : QVariant();
}

/// The fetched bytes as the cache keeps them, scaled on the calling (worker) thread.
AppIconResolver::CacheEntry scaledPicture(const std::optional<std::string>& bytes, int maxPixel)
{
    // No bytes and empty bytes both give a default entry without a decoding attempt; fetchHeroes
    // does not count that as undecodable.
    if (!bytes || bytes->empty()) {
        return {};
    }
    return AppIconResolver::cacheEntry(QByteArray::fromStdString(*bytes), maxPixel);
}

}  // namespace

int AppModel::heroImageSize(qint64 productId) const
{
    return static_cast<int>(m_heroImages.sizeOf(productId));
}

QVariantList AppModel::heroLoadingValue() const
{
    QVariantList ids;
    for (const std::int64_t id : m_heroLoading) {
        ids.push_back(static_cast<qlonglong>(id));
    }
    return ids;
}

void AppModel::noteHeroChange()
{
    // The number goes up before the signal, so a reader woken by it sees the new revision.
    ++m_heroRevision;
    Q_EMIT heroStateChanged();
}

void AppModel::loadHeroesForVisible()
{
    std::vector<std::int64_t> missing;
    for (const DorvaleCore::SoftwareProductRow& row : m_softwareProducts) {
        // A picture the bounded cache has dropped is in none of the three and is fetched again.
        // Undecodable ones are skipped, or every call would download the same useless bytes.
        if (!m_heroImages.contains(row.productId) && !m_heroLoading.contains(row.productId)
            && !m_heroUndecodable.contains(row.productId)) {
            missing.push_back(row.productId);
        }
    }
    // Without this check an empty list would still raise the revision and send a signal.
    if (!missing.empty()) {
        fetchHeroes(missing);
    }
}

// The same three tests as for the visible list, for one product; repeated calls during a fetch
// start nothing new.
void AppModel::ensureHero(qint64 productId)
{
    if (m_heroImages.contains(productId) || m_heroLoading.contains(productId)
        || m_heroUndecodable.contains(productId)) {
        return;
    }
    fetchHeroes({productId});
}

void AppModel::fetchHeroes(const std::vector<std::int64_t>& productIds)
{
    // Claimed before any fetch starts, so a second loader skips them.
    m_heroLoading.insert(productIds.begin(), productIds.end());
    // One signal covers the whole group of claims, and it goes out before any result can be
    // stored.
    noteHeroChange();
    DorvaleCore::DorvaleService* service = m_service.get();
    for (const std::int64_t id : productIds) {
        // The task captures the service and the id by value, since it may run after this method
        // has returned.
        m_heroFetches.start([this, service, id](std::stop_token stop) {
            AppIconResolver::CacheEntry picture;
            bool undecodable = false;
            try {
                const std::optional<std::string> bytes = service->software().heroImageData(id, stop);
                picture = scaledPicture(bytes, heroListPixels);
                // True only when bytes arrived and could not be decoded. An empty answer or a
                // failed fetch leaves it false, so that product may be tried again.
                undecodable = bytes && !bytes->empty() && !picture.decoded;
            } catch (const std::exception&) {
                // A picture that cannot be fetched is only missing; the next ask fetches again.
            }
            // Posted after an exception as well, with no picture. Otherwise the id would stay
            // claimed and the loaders would skip it from then on.
            post([this, id, picture = std::move(picture.bytes), undecodable]() mutable {
                storeHero(id, std::move(picture), undecodable);
            });
        });
    }
}

void AppModel::storeHero(std::int64_t productId, std::optional<QByteArray> picture, bool undecodable)
{
    if (undecodable) {
        m_heroUndecodable.insert(productId);
    }
    if (picture && !picture->isEmpty()) {
        m_heroImages.insert(productId, std::move(*picture));
        noteProductDetailHero(productId);
    }
    // The claim ends on success and failure alike. After a failed fetch the id is in none of the
    // three sets, which is what lets the next ask retry it.
    m_heroLoading.erase(productId);
    noteHeroChange();
}

void AppModel::loadProductDetail(std::int64_t productId, ProductDetailDone done)
{
    // Carries the outcome, which is a detail or an error text, together with the scaled picture,
    // so that both reach the callback in one step.
    struct Loaded {
        ProductDetailOutcome outcome;
        std::optional<QByteArray> picture;
    };
    DorvaleCore::DorvaleService* service = m_service.get();
    runInBackground(
        [service, productId]() -> Loaded {
            try {
                DorvaleCore::SoftwareProductDetail detail = service->software().loadProductDetail(productId);
                Loaded loaded;
                // Must come before the move below, which would leave the detail's image bytes in
                // an unspecified state.
                loaded.picture = scaledPicture(detail.heroImageData, heroDetailPixels).bytes;
                loaded.outcome = std::move(detail);
                return loaded;
            } catch (const std::exception& error) {
                // A plain string selects the error side of the outcome, and no picture goes with
                // it.
                return {std::string(error.what()), std::nullopt};
            }
        },
        [this, productId, done = std::move(done)](Loaded loaded) {
            // The larger picture replaces the list's; loaders do not take part in this.
            if (loaded.picture && !loaded.picture->isEmpty()) {
                // Stored before done is called, so the callback already finds the larger picture
                // in the cache. A load without a picture leaves the list's one in place.
                m_heroImages.insert(productId, std::move(*loaded.picture));
                noteProductDetailHero(productId);
                noteHeroChange();
            }
            if (done) {
                done(std::move(loaded.outcome));
            }
        });
}

// The form for callers that cannot pass a callback: it returns a request number, and the answer
// arrives through productDetailLoaded with the same number.
int AppModel::loadProductDetail(qint64 productId)
{
    const int request = ++m_nextRequest;
    // The second argument selects the overload that takes a callback, not this one.
    loadProductDetail(productId, [this, request, productId](ProductDetailOutcome outcome) {
        // One signal is sent per request: a value with an empty error, or an invalid value with
        // the error text.
        if (const auto* detail = std::get_if<DorvaleCore::SoftwareProductDetail>(&outcome)) {
            Q_EMIT productDetailLoaded(request, productId, productDetailValue(*detail), QString());
        } else {
            Q_EMIT productDetailLoaded(request, productId, QVariant(), qText(std::get<std::string>(outcome)));
        }
    });
    return request;
}

QVariantMap AppModel::productDetailValue(const DorvaleCore::SoftwareProductDetail& detail)
{
    const DorvaleCore::SoftwareProductRow& row = detail.row;
    QVariantList assets;
    for (const VarnCoreKit::InstallAsset& asset : detail.installAssets()) {
        assets.push_back(QVariantMap{
            {QStringLiteral("platform"), qText(asset.platform)},
            {QStringLiteral("label"), oneLineText(asset.label)},
            {QStringLiteral("path"), qText(asset.path)},
            {QStringLiteral("downloadURL"), optionalText(asset.download_url)},
        });
    }
    // An item without image bytes is still listed, with an invalid imageData value.
    QVariantList gallery;
    for (const DorvaleCore::ProductGalleryItem& item : detail.gallery()) {
        gallery.push_back(QVariantMap{
            {QStringLiteral("path"), qText(item.path)},
            {QStringLiteral("caption"), optionalText(item.caption)},
            {QStringLiteral("imageData"), optionalBytes(item.imageData)},
        });
    }
    // The hero bytes in this map are the detail's own, not the scaled copy in the cache. Texts the
    // product lacks are passed through as optionals, so the keys are present either way.
    return {
        {QStringLiteral("row"),
         QVariantMap{
             {QStringLiteral("productId"), static_cast<qlonglong>(row.productId)},
             {QStringLiteral("name"), oneLineText(row.name)},
             {QStringLiteral("summary"), oneLineText(row.summary)},
             {QStringLiteral("status"), qText(row.status)},
             {QStringLiteral("runtime"), optionalText(row.runtime)},
             {QStringLiteral("typeLabel"), row.typeLabel ? QVariant(oneLineText(*row.typeLabel)) : QVariant()},
             {QStringLiteral("bundleAvailable"), row.bundleAvailable},
             {QStringLiteral("requirementsLine"), qText(row.requirementsLine())},
         }},
        {QStringLiteral("heroImageData"), optionalBytes(detail.heroImageData)},
        {QStringLiteral("detailHtml"), optionalText(detail.detailHtml())},
        {QStringLiteral("detailPlainText"), optionalText(detail.detailPlainText())},
        {QStringLiteral("installGuideMarkdown"), optionalText(detail.installGuideMarkdown())},
        {QStringLiteral("usageMarkdown"), optionalText(detail.usageMarkdown())},
        {QStringLiteral("architectureMarkdown"), optionalText(detail.architectureMarkdown())},
        {QStringLiteral("installPrompt"), optionalText(detail.installPrompt())},
        {QStringLiteral("installAssets"), assets},
        {QStringLiteral("gallery"), gallery},
    };
}
