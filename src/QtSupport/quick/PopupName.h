#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Dorvale {

/// The name a popup (a sheet, a menu) is heard by, attached to it: `PopupName.text`.
/// Assistive technology hears a popup through the item it draws in, which neither the
/// popup's own `Accessible.name` nor a title that is not drawn reaches once a screen
/// reader listens; this names that item, and again whenever the text changes.
// Not final: QML instantiates a subclass of each registered type.
class PopupName : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("PopupName is set as an attached property of a popup.")
    QML_ATTACHED(PopupName)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged FINAL)

public:
    explicit PopupName(QObject* popup);

    static PopupName* qmlAttachedProperties(QObject* popup);

    [[nodiscard]] QString text() const { return m_text; }
    /// Names the popup; on anything other than a popup, nothing is named.
    void setText(const QString& text);

Q_SIGNALS:
    void textChanged();

private:
    QString m_text;
    // The accessible face of the item the popup draws in; gone with the item.
    QPointer<QObject> m_heard;
};

}  // namespace Dorvale
