#include "PopupName.h"

#include <QtQuick/private/qquickaccessibleattached_p.h>
#include <QtQuickTemplates2/private/qquickpopup_p.h>

using namespace Dorvale;

PopupName::PopupName(QObject* popup)
    : QObject(popup)
{
    // Made now, with the popup: asked for later, it could be made for an item that is
    // already being destroyed, and outlive it.
    auto* shown = qobject_cast<QQuickPopup*>(popup);
    if (QQuickItem* drawnIn = shown != nullptr ? shown->popupItem() : nullptr) {
        m_heard = qmlAttachedPropertiesObject<QQuickAccessibleAttached>(drawnIn, true);
    }
}

PopupName* PopupName::qmlAttachedProperties(QObject* popup)
{
    return new PopupName(popup);
}

void PopupName::setText(const QString& text)
{
    if (text == m_text) {
        return;
    }
    m_text = text;
    // Set as the item's own name, so the title the popup passes on when a screen reader
    // starts listening does not replace it.
    if (auto* heard = qobject_cast<QQuickAccessibleAttached*>(m_heard.data())) {
        heard->setName(text);
    }
    Q_EMIT textChanged();
}
