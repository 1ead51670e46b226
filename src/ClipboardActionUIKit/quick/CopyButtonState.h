#pragma once

#include "ClipboardActionUIKit/CopyButton.h"

#include "ClipboardPasteboard.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace Dorvale {

/// The copy button's state for its QML view: the kit's CopyButton over the clipboard,
/// with a timer per press. Changing an input starts the button afresh.
// Not final: QML instantiates a subclass of each registered type.
class CopyButtonState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY inputsChanged)
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY inputsChanged)
    Q_PROPERTY(bool hasLabel READ hasLabel WRITE setHasLabel NOTIFY inputsChanged)
    Q_PROPERTY(bool iconOnly READ iconOnly WRITE setIconOnly NOTIFY inputsChanged)
    Q_PROPERTY(double successDuration READ successDuration WRITE setSuccessDuration NOTIFY inputsChanged)
    Q_PROPERTY(bool copied READ copied NOTIFY stateChanged)
    Q_PROPERTY(QString symbol READ symbol NOTIFY stateChanged)
    /// Empty when no caption is shown.
    Q_PROPERTY(QString caption READ caption NOTIFY stateChanged)
    /// A localizable key of the application's table.
    Q_PROPERTY(QString helpKey READ helpKey NOTIFY stateChanged)

public:
    explicit CopyButtonState(QObject* parent = nullptr);

    [[nodiscard]] QString text() const { return m_text; }
    void setText(const QString& text);
    [[nodiscard]] QString label() const { return m_label; }
    void setLabel(const QString& label);
    [[nodiscard]] bool hasLabel() const { return m_hasLabel; }
    void setHasLabel(bool hasLabel);
    [[nodiscard]] bool iconOnly() const { return m_iconOnly; }
    void setIconOnly(bool iconOnly);
    [[nodiscard]] double successDuration() const { return m_successDuration; }
    void setSuccessDuration(double seconds);

    [[nodiscard]] bool copied() const { return m_button.copied(); }
    [[nodiscard]] QString symbol() const;
    [[nodiscard]] QString caption() const;
    [[nodiscard]] QString helpKey() const;

    /// The text onto the clipboard and the confirmation on until this press's timer ends.
    Q_INVOKABLE void press();

Q_SIGNALS:
    void inputsChanged();
    void stateChanged();

private:
    void rebuild();

    QString m_text;
    QString m_label;
    bool m_hasLabel = false;
    bool m_iconOnly = false;
    double m_successDuration = 1.5;
    ClipboardActionUIKit::CopyButton m_button;
    ClipboardPasteboard m_pasteboard;
};

}  // namespace Dorvale
