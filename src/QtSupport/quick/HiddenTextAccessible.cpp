#include "HiddenTextAccessible.h"

#include <QAccessible>
#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquicktextinput_p.h>

using namespace Dorvale;

namespace {

/// A text input as Qt Quick tells it, but while it hides what is typed: named by the
/// label it shows, its value and text the masked text drawn.
class HiddenTextItem final : public QAccessibleQuickItem {
public:
    explicit HiddenTextItem(QQuickTextInput* input)
        : QAccessibleQuickItem(input)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (!hides()) {
            return QAccessibleQuickItem::text(kind);
        }
        switch (kind) {
        case QAccessible::Name: {
            // Qt keeps even a set name from a field in password mode; the label it shows
            // is no secret.
            const QString name = QAccessibleQuickItem::text(kind);
            return name.isEmpty() ? input()->property("placeholderText").toString() : name;
        }
        case QAccessible::Value:
            return input()->displayText();
        default:
            return QAccessibleQuickItem::text(kind);
        }
    }

    QString text(int startOffset, int endOffset) const override
    {
        if (!hides()) {
            return QAccessibleQuickItem::text(startOffset, endOffset);
        }
        return input()->displayText().mid(startOffset, endOffset - startOffset);
    }

private:
    [[nodiscard]] QQuickTextInput* input() const { return static_cast<QQuickTextInput*>(item()); }
    [[nodiscard]] bool hides() const { return input()->echoMode() != QQuickTextInput::Normal; }
};

// Every text input, whatever its echo mode now: the interface outlives a change of mode.
QAccessibleInterface* hiddenTextFactory(const QString& /*className*/, QObject* object)
{
    if (auto* input = qobject_cast<QQuickTextInput*>(object)) {
        return new HiddenTextItem(input);
    }
    return nullptr;
}

}  // namespace

void HiddenTextAccessible::install()
{
    // Ahead of Qt Quick's own, which the first window installs.
    static const bool installed = [] {
        QAccessible::installFactory(&hiddenTextFactory);
        return true;
    }();
    (void)installed;
}
