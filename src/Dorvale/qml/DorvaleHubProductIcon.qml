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

    // The model does nothing when the picture is cached or already being fetched.
    Component.onCompleted: productIcon.appModel.ensureHero(productIcon.product.productId)
    // A grid reuses its cells for other products.
    onProductIdChanged: productIcon.appModel.ensureHero(productIcon.productId)

    TapHandler {
        onTapped: productIcon.hub.detailProductId = productIcon.product.productId
    }
}
