import QtQuick

// A store product's icon in cards, list rows and the updates pane: the model's hero
// image for it, loaded on first sight; a tap opens the product's detail.
ProductHeroIcon {
    id: productIcon

    required property var appModel
    required property var hub
    required property var product

    readonly property var hero: appModel.heroInfo(product.productId, appModel.heroRevision)

    productId: product.productId
    byteCount: hero.byteCount
    loading: hero.loading
    side: 52
    imageLabel: appModel.text("AppIconViews.label-2", appModel.language)
    placeholderLabel: appModel.text("AppIconViews.label", appModel.language)

    TapHandler {
        onTapped: productIcon.hub.detailProductId = productIcon.product.productId
    }
}
