#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Dorvale {

/// A symbol of the bundled set as a QML item: `SymbolImage { name: "checkmark"; color: "green" }`.
/// It draws at its size (16 × 16 unless told), in one colour.
// Not final: QML instantiates a subclass of each registered type.
class SymbolImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    /// Whether the set draws this name (else a dashed placeholder square shows).
    Q_PROPERTY(bool known READ known NOTIFY nameChanged)

public:
    explicit SymbolImage(QQuickItem* parent = nullptr);

    [[nodiscard]] QString name() const { return m_name; }
    void setName(const QString& name);
    [[nodiscard]] QColor color() const { return m_color; }
    void setColor(const QColor& color);
    [[nodiscard]] bool known() const;

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void nameChanged();
    void colorChanged();

private:
    QString m_name;
    QColor m_color = Qt::black;
};

}  // namespace Dorvale
