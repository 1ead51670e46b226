#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace Dorvale {

/// A wrapping row layout for QML (`FlowLayout { spacing: 6; … }`): the visible children at
/// their implicit size, left to right, a new row when the next would pass the right
/// edge; an item alone on its row keeps its size. Its implicit height is that of all
/// rows at its width (its implicit width is 0: the width is the container's to give).
// Not final: QML instantiates a subclass of each registered type.
class FlowLayoutItem : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(FlowLayout)
    Q_PROPERTY(double spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)

public:
    explicit FlowLayoutItem(QQuickItem* parent = nullptr);

    [[nodiscard]] double spacing() const { return m_spacing; }
    void setSpacing(double spacing);

Q_SIGNALS:
    void spacingChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void updatePolish() override;

private:
    void watch(QQuickItem* child);

    double m_spacing = 0;
};

}  // namespace Dorvale
