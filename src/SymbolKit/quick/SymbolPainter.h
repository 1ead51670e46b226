#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

/// The bundled symbol set: each symbol the views name (by its platform symbol name, e.g.
/// "exclamationmark.triangle") drawn from simple shapes, at any size and in one colour.
namespace Dorvale::Symbols {

/// Every symbol name the set draws, sorted.
[[nodiscard]] QStringList names();
[[nodiscard]] bool has(const QString& name);
/// Draws the symbol centred in `box` (a square of its shorter side). An unknown name
/// draws a dashed square, so a missing symbol shows without failing the view.
void paint(QPainter& painter, const QRectF& box, const QString& name, const QColor& color);

}  // namespace Dorvale::Symbols
