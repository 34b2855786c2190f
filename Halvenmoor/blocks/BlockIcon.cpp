#include "Halvenmoor/blocks/BlockIcon.h"

#include <QPainter>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/Drawing.h"
#include "Halvenmoor/ui/Symbols.h"

namespace halvenmoor {

QString blockArtResource(BlockArt art) {
    const std::string_view name = rawValue(art);
    return QStringLiteral("blocks/") + QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) +
           QStringLiteral(".svg");
}

QString blockArtTitle(BlockArt art) {
    const std::string_view key = titleKey(art);
    return localized(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())));
}

QPixmap blockArtImage(BlockArt art, qreal devicePixelRatio) {
    const QSizeF points(18, 18);
    QPixmap image = templatePixmap(blockArtResource(art), points, color(PaletteColor::ink), devicePixelRatio);
    if (image.isNull()) {
        image = QPixmap((points * devicePixelRatio).toSize());
        image.fill(Qt::transparent);
        image.setDevicePixelRatio(devicePixelRatio);
    }
    return image;
}

BlockIcon::BlockIcon(const QString& icon, int side, QWidget* parent)
    : QWidget(parent), icon_(icon), art_(blockArtFromIcon(icon.toStdString())), side_(side) {
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    followLookAndLanguage(this, [this] { update(); });
}

void BlockIcon::setIcon(const QString& icon) {
    icon_ = icon;
    art_ = blockArtFromIcon(icon.toStdString());
    update();
}

void BlockIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(0, 0, side_, side_);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color(PaletteColor::contrast, 0.05));
    painter.drawPath(continuousRoundedRect(tile, 0.26 * side_));
    const qreal inset = 0.13 * side_;
    const QRectF frame = tile.adjusted(inset, inset, -inset, -inset);
    const QPixmap picture =
        templatePixmap(blockArtResource(art_), frame.size(), color(PaletteColor::ink), devicePixelRatioF());
    if (!picture.isNull()) {
        painter.drawPixmap(frame.topLeft(), picture);
    }
}

} // namespace halvenmoor
