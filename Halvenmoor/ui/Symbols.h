#pragma once

#include <QColor>
#include <QPixmap>
#include <QSizeF>
#include <QString>

namespace halvenmoor {

// The app's stand-ins for the system's symbol images: one table from a
// symbol name ("house", "chart.bar", "lock.open") to an SVG of our own in the
// resources' "icons" folder. Symbols are drawn as templates, their shape
// filled with one colour.

// The resource name of a symbol ("icons/chart-bar.svg"), or an empty text
// for a name the table doesn't know.
QString symbolResource(const QString& symbolName);

// A symbol drawn in a colour at a size in points for a device pixel ratio;
// an empty pixmap for an unknown symbol or a missing file.
QPixmap symbolPixmap(const QString& symbolName, QSizeF points, const QColor& color, qreal devicePixelRatio);

// An SVG of the resources folder drawn as a template in a colour, scaled to
// fit the size (the "Logo" artwork uses this).
QPixmap templatePixmap(const QString& resourceName, QSizeF points, const QColor& color,
                       qreal devicePixelRatio);

} // namespace halvenmoor
