#include "Halvenmoor/ui/BlockIcon.h"

#include <QGuiApplication>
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

QIcon blockMenuIcon(const QString& icon) {
    return QIcon(blockArtImage(blockArtFromIcon(icon.toStdString()), qGuiApp->devicePixelRatio()));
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
    paint(painter, QRectF(0, 0, side_, side_), icon_);
}

void BlockIcon::paint(QPainter& painter, const QRectF& tile, const QString& icon) {
    const BlockArt art = blockArtFromIcon(icon.toStdString());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color(PaletteColor::contrast, 0.05));
    const qreal side = tile.width();
    painter.drawPath(continuousRoundedRect(tile, 0.26 * side));
    const qreal inset = 0.13 * side;
    const QRectF frame = tile.adjusted(inset, inset, -inset, -inset);
    const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1;
    const QPixmap picture =
        templatePixmap(blockArtResource(art), frame.size(), color(PaletteColor::ink), ratio);
    if (!picture.isNull()) {
        painter.drawPixmap(frame.topLeft(), picture);
    }
    painter.restore();
}

} // namespace halvenmoor
