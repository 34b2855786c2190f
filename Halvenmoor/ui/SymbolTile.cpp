#include "Halvenmoor/ui/SymbolTile.h"

#include <QPainter>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/ui/Symbols.h"

namespace halvenmoor {

SymbolTile::SymbolTile(const QString& symbol, int side, qreal radius, qreal symbolPoints, QWidget* parent)
    : QWidget(parent), symbol_(symbol), radius_(radius), symbolPoints_(symbolPoints) {
    setFixedSize(side, side);
}

void SymbolTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color(PaletteColor::accentWash));
    painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
    const QPixmap pixmap = symbolPixmap(symbol_, QSizeF(symbolPoints_, symbolPoints_),
                                        color(PaletteColor::accent), devicePixelRatioF());
    const QSizeF size = pixmap.deviceIndependentSize();
    painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), pixmap);
}

} // namespace halvenmoor
