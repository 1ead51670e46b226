/*
 * Shows a named symbol in QML: a setter signals and asks for a repaint only when its value really
 * changes, while lookup and drawing go to the Symbols functions.
 */
#include "SymbolImage.h"

#include "SymbolPainter.h"

#include <QPainter>

using namespace Dorvale;

SymbolImage::SymbolImage(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setImplicitSize(16, 16);
    setAntialiasing(true);
}

void SymbolImage::setName(const QString& name)
{
    if (name != m_name) {
        m_name = name;
        Q_EMIT nameChanged();
        // Painting happens later, so this only schedules it.
        update();
    }
}

void SymbolImage::setColor(const QColor& color)
{
    if (color != m_color) {
        m_color = color;
        Q_EMIT colorChanged();
        update();
    }
}

bool SymbolImage::known() const
{
    return Symbols::has(m_name);
}

void SymbolImage::paint(QPainter* painter)
{
    Symbols::paint(*painter, boundingRect(), m_name, m_color);
}
