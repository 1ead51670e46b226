// The product detail sheets: one detail load per open sheet, and what each sheet shows,
// worked out here with the view rules so that the sheet's QML only lays it out. Product
// texts are shown as plain text, with what draws as nothing written visibly (QtText.h);
// the Markdown texts, made visible the same way first, come out as the inline renderer's
// escaped rich text, whose links the workspace opens only for http, https and mailto.

#include "Dorvale/AppModel.h"
#include "QtText.h"
#include "Dorvale/StoreImageProvider.h"

#include "DorvaleViewRules/ByteCount.h"
#include "DorvaleViewRules/InlineMarkdown.h"
#include "DorvaleViewRules/ProductActions.h"
#include "DorvaleViewRules/ProductDetail.h"

#include <QQmlEngine>

#include <algorithm>
#include <exception>
#include <utility>

using namespace Dorvale;
namespace Detail = DorvaleViewRules::ProductDetail;
namespace Actions = DorvaleViewRules::ProductActions;

namespace {

/// One Markdown text as the sheet shows it: the escaped rich text and the unrendered text,
/// both with what would reorder, hide or ring written visibly.
QVariantMap markdown(const std::string& text)
{
    const std::string source = DorvaleViewRules::InlineMarkdown::visibleSource(text);
    const DorvaleViewRules::InlineMarkdown::Rendered rendered = DorvaleViewRules::InlineMarkdown::render(source);
    return {{QStringLiteral("raw"), qText(source)}, {QStringLiteral("rich"), qText(rendered.richText)}};
}

QString pictureKey(int sheet, const QString& slot, std::size_t byteCount)
{
    // The byte count makes newly arrived bytes a new address, so the view decodes afresh.
    return QString::number(sheet) + QLatin1Char('/') + slot + QLatin1Char('/') + QString::number(byteCount);
}

QString pictureSource(const QString& key)
{
    return QStringLiteral("image://product/") + key;
}

}  // namespace

int AppModel::openProductDetail(qint64 productId)
{
    const int sheet = ++m_nextProductDetailSheet;
    m_productDetailSheets[sheet] = ProductDetailSheetState{.productId = productId};
    ++m_productDetailRevision;
    Q_EMIT productDetailsChanged();
    loadProductDetail(productId, [this, sheet](ProductDetailOutcome outcome) {
        const auto found = m_productDetailSheets.find(sheet);
        if (found == m_productDetailSheets.end()) {
            return;  // closed meanwhile
        }
        ProductDetailSheetState& state = found->second;
        state.loading = false;
        if (auto* detail = std::get_if<DorvaleCore::SoftwareProductDetail>(&outcome)) {
            state.detail = std::move(*detail);
            state.errorText.reset();
        } else {
            state.errorText = std::get<std::string>(std::move(outcome));
        }
        ++m_productDetailRevision;
        Q_EMIT productDetailsChanged();
    });
    return sheet;
}

void AppModel::closeProductDetail(int sheet)
{
    if (m_productDetailSheets.erase(sheet) == 0) {
        return;
    }
    // No change signal: other sheets show their own state, and the closing one is going.
    m_productImages->removePrefix(QString::number(sheet) + QLatin1Char('/'));
}

bool AppModel::openDetailLink(const QString& url)
{
    const std::string target = url.toStdString();
    if (!DorvaleViewRules::InlineMarkdown::isOpenableLink(target)) {
        return false;
    }
    // Off the GUI thread: a slow desktop opener must not freeze the sheet.
    openExternalURL(url);
    return true;
}

bool AppModel::canSendProductInquiry(const QString& text, bool sending) const
{
    return Detail::canSendInquiry(text.toStdString(), sending);
}

void AppModel::attachProductImages(QObject* item)
{
    QQmlEngine* engine = item ? qmlEngine(item) : nullptr;
    if (engine && !engine->imageProvider(QString::fromLatin1(StoreImageProvider::productProviderId))) {
        // Room for a few sheets' banners and gallery pictures at their shown size.
        engine->addImageProvider(QString::fromLatin1(StoreImageProvider::productProviderId),
                                 new StoreImageProvider(m_productImages, 48 * 1024));
    }
}

QString AppModel::productDetailHeroSource(int sheet, const ProductDetailSheetState& state)
{
    // The loaded hero first, else the catalogue's picture while the sheet loads.
    if (state.detail && state.detail->heroImageData && !state.detail->heroImageData->empty()) {
        const std::string& bytes = *state.detail->heroImageData;
        const QString key = pictureKey(sheet, QStringLiteral("hero"), bytes.size());
        m_productImages->put(key, QByteArray::fromStdString(bytes));
        return pictureSource(key);
    }
    if (const std::optional<QByteArray> cached = m_heroImages.find(state.productId); cached && !cached->isEmpty()) {
        const QString key = pictureKey(sheet, QStringLiteral("cached"), static_cast<std::size_t>(cached->size()));
        m_productImages->put(key, *cached);
        return pictureSource(key);
    }
    return {};
}

void AppModel::noteProductDetailHero(std::int64_t productId)
{
    // A sheet shows the catalogue's picture of its own product while it loads; other
    // products' pictures leave every sheet as it is, so it is not built again for them.
    const bool shown = std::any_of(m_productDetailSheets.begin(), m_productDetailSheets.end(),
                                   [productId](const auto& entry) { return entry.second.productId == productId; });
    if (shown) {
        ++m_productDetailRevision;
        Q_EMIT productDetailsChanged();
    }
}

QVariantMap AppModel::productDetailSheet(int sheet, int /*revision*/)
{
    ++m_productDetailSheetBuilds;
    const auto found = m_productDetailSheets.find(sheet);
    if (found == m_productDetailSheets.end()) {
        // The same keys as an open sheet's, so bindings of a closing sheet stay valid.
        return {{QStringLiteral("state"), QStringLiteral("none")},
                {QStringLiteral("loading"), false},
                {QStringLiteral("errorText"), QString()},
                {QStringLiteral("tabs"), QVariantList()},
                {QStringLiteral("heroSource"), QString()},
                {QStringLiteral("showsStrip"), false}};
    }
    const ProductDetailSheetState& state = found->second;

    QVariantList tabs;
    for (const Detail::Tab tab : Detail::visibleTabs(state.detail)) {
        tabs.push_back(QVariantMap{{QStringLiteral("id"), qText(Detail::rawValue(tab))},
                                   {QStringLiteral("title"), text(qText(Detail::titleKey(tab)))},
                                   {QStringLiteral("accessibleName"), text(qText(Detail::accessibleNameKey(tab)))}});
    }
    QString stateName = QStringLiteral("none");
    if (state.detail) {
        stateName = QStringLiteral("loaded");
    } else if (state.loading) {
        stateName = QStringLiteral("loading");
    } else if (state.errorText) {
        stateName = QStringLiteral("failed");
    }
    QVariantMap sheetValue{
        {QStringLiteral("state"), stateName},
        {QStringLiteral("loading"), state.loading},
        {QStringLiteral("errorText"), state.errorText ? blockText(*state.errorText) : QString()},
        {QStringLiteral("tabs"), tabs},
        {QStringLiteral("heroSource"), productDetailHeroSource(sheet, state)},
        {QStringLiteral("showsStrip"), Detail::showsGalleryStrip(state.detail)},
    };
    if (state.detail) {
        sheetValue.insert(productDetailContent(sheet, *state.detail));
    }
    return sheetValue;
}

QVariantMap AppModel::productDetailStatusOf(const DorvaleCore::SoftwareProductRow& row) const
{
    QVariantList actions;
    for (const Actions::Action action : Actions::detailButtons(row)) {
        actions.push_back(QVariantMap{{QStringLiteral("id"), qText(Actions::actionName(action))},
                                      {QStringLiteral("title"), text(qText(Actions::titleKey(action)))}});
    }
    const Actions::Chip chip = Actions::detailStatusChip(row);
    return {{QStringLiteral("chipText"), text(qText(chip.key))},
            {QStringLiteral("chipColor"), qText(DorvaleViewRules::chipColorName(chip.color))},
            {QStringLiteral("actions"), actions}};
}

QVariantMap AppModel::productDetailStatus(qint64 productId, int /*revision*/) const
{
    for (const DorvaleCore::SoftwareProductRow& row : m_softwareProducts) {
        if (row.productId == productId) {
            return productDetailStatusOf(row);
        }
    }
    return {};
}

QVariantMap AppModel::productDetailContent(int sheet, const DorvaleCore::SoftwareProductDetail& detail)
{
    const DorvaleCore::SoftwareProductRow& row = detail.row;

    // Header: the install state as loaded; the sheet lays the list's current one over it.
    const std::size_t galleryCount = detail.gallery().size();
    QVariantMap header{
        {QStringLiteral("product"), QVariantMap{{QStringLiteral("productId"), static_cast<qlonglong>(row.productId)},
                                                {QStringLiteral("name"), oneLineText(row.name)}}},
        {QStringLiteral("name"), oneLineText(row.name)},
        {QStringLiteral("summary"), oneLineText(row.summary)},
        {QStringLiteral("requirementsLine"), oneLineText(row.requirementsLine())},
        {QStringLiteral("hasTypeLabel"), row.typeLabel.has_value()},
        {QStringLiteral("typeLabel"), oneLineText(row.typeLabel.value_or(""))},
        {QStringLiteral("galleryCountText"),
         galleryCount > 0 ? formatText(QStringLiteral("detail.gallery_count"), {std::to_string(galleryCount)})
                          : QString()},
    };
    header.insert(productDetailStatusOf(row));

    // Overview.
    const Detail::Description description = Detail::description(detail);
    QVariantMap overview{
        {QStringLiteral("heading"), text(qText(description.headingKey))},
        {QStringLiteral("text"),
         description.textKey.empty() ? blockText(description.text) : text(qText(description.textKey))},
        {QStringLiteral("wide"), description.headingKey == "detail.heading_details"},
        {QStringLiteral("galleryHint"), galleryCount > 0 ? text(QStringLiteral("detail.gallery_hint")) : QString()},
        {QStringLiteral("bundleSize"),
         row.sizeBytes ? formatText(QStringLiteral("detail.bundle_size"),
                                    {DorvaleViewRules::ByteCount::format(*row.sizeBytes)})
                       : QString()},
    };

    // A titled Markdown section: its body is the text, its empty text, or nothing.
    const auto section = [this](const QString& titleKey, const QString& emptyKey,
                                const std::optional<std::string>& body) {
        const QString emptyText = emptyKey.isEmpty() ? QString() : text(emptyKey);
        QVariantMap value{{QStringLiteral("title"), text(titleKey)}, {QStringLiteral("emptyText"), emptyText}};
        switch (Detail::sectionBody(body, emptyText.toStdString())) {
        case Detail::SectionBody::markdown:
            value.insert(QStringLiteral("body"), QStringLiteral("markdown"));
            value.insert(markdown(*body));
            break;
        case Detail::SectionBody::emptyText:
            value.insert(QStringLiteral("body"), QStringLiteral("empty"));
            break;
        case Detail::SectionBody::nothing:
            value.insert(QStringLiteral("body"), QStringLiteral("nothing"));
            break;
        }
        return value;
    };

    QVariantMap install{
        {QStringLiteral("guide"), section(QStringLiteral("ProductDetailView+Content.title"),
                                          QStringLiteral("ProductDetailView+Content.empty"),
                                          detail.installGuideMarkdown())},
        {QStringLiteral("showsPrompt"), Detail::showsInstallPrompt(detail)},
    };
    if (Detail::showsInstallPrompt(detail)) {
        install.insert(QStringLiteral("prompt"), markdown(*detail.installPrompt()));
    }
    QVariantMap usage{
        {QStringLiteral("notes"), section(QStringLiteral("ProductDetailView+Content.title-2"),
                                          QStringLiteral("ProductDetailView+Content.empty-2"), detail.usageMarkdown())},
        {QStringLiteral("showsArchitecture"), Detail::showsArchitecture(detail)},
        {QStringLiteral("architecture"),
         section(QStringLiteral("ProductDetailView+Content.title-3"), QString(), detail.architectureMarkdown())},
    };

    QStringList assetLines;
    for (const VarnCoreKit::InstallAsset& asset : detail.installAssets()) {
        assetLines.push_back(oneLineText(Detail::installAssetLine(asset)));
    }
    QVariantMap permissions{
        {QStringLiteral("runtime"), oneLineText(Detail::runtimeValue(row))},
        {QStringLiteral("platforms"), oneLineText(Detail::platformsValue(row))},
        {QStringLiteral("accessSource"), oneLineText(Detail::accessSourceValue(row))},
        {QStringLiteral("bundle"), text(qText(Detail::bundleValueKey(row)))},
        {QStringLiteral("assetLines"), assetLines},
    };

    // Gallery: every item gets an address; bytes that are absent get none.
    QVariantList gallery;
    for (std::size_t index = 0; index < detail.gallery().size(); ++index) {
        const DorvaleCore::ProductGalleryItem& item = detail.gallery()[index];
        QString source;
        if (item.imageData && !item.imageData->empty()) {
            const QString key = pictureKey(sheet, QStringLiteral("g") + QString::number(index), item.imageData->size());
            m_productImages->put(key, QByteArray::fromStdString(*item.imageData));
            source = pictureSource(key);
        }
        gallery.push_back(QVariantMap{
            {QStringLiteral("path"), qText(item.path)},
            {QStringLiteral("title"), oneLineText(Detail::galleryTitle(item))},
            {QStringLiteral("caption"), oneLineText(item.caption.value_or(""))},
            {QStringLiteral("stripCaption"), Detail::stripShowsCaption(item)},
            {QStringLiteral("gridCaption"), Detail::gridShowsCaption(item)},
            {QStringLiteral("source"), source},
            // Heard by its caption, else by its place as the description says it: a file
            // path is no name.
            {QStringLiteral("name"), Detail::stripShowsCaption(item)
                                         ? oneLineText(*item.caption)
                                         : formatText(QStringLiteral("detail.gallery_item_name"),
                                                      {std::to_string(index + 1), std::to_string(galleryCount)})},
            {QStringLiteral("description"), formatText(QStringLiteral("detail.gallery_item_a11y"),
                                                       {std::to_string(index + 1), std::to_string(galleryCount)})},
        });
    }
    QString galleryHero;
    if (detail.heroImageData && !detail.heroImageData->empty()) {
        galleryHero = pictureSource(pictureKey(sheet, QStringLiteral("hero"), detail.heroImageData->size()));
    }

    return {
        {QStringLiteral("header"), header},
        {QStringLiteral("overview"), overview},
        {QStringLiteral("install"), install},
        {QStringLiteral("usage"), usage},
        {QStringLiteral("permissions"), permissions},
        {QStringLiteral("gallery"), gallery},
        {QStringLiteral("galleryHeroSource"), galleryHero},
        {QStringLiteral("galleryNoImages"), Detail::galleryShowsNoImages(detail)},
    };
}
