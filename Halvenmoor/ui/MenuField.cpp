#include "Halvenmoor/ui/MenuField.h"

#include <QMenu>
#include <QPainter>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/ui/Drawing.h"
#include "Halvenmoor/ui/Symbols.h"

namespace halvenmoor {

MenuField::MenuField(const QString& title, std::optional<QIcon> icon, QMenu* items, QWidget* parent)
    : QAbstractButton(parent), icon_(std::move(icon)), items_(items) {
    setText(title);
    setAccessibleName(title);
    setFont(systemFont(13, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (items_ != nullptr && items_->parent() == nullptr) {
        items_->setParent(this, items_->windowFlags());
    }
    connect(this, &QAbstractButton::clicked, this, &MenuField::openMenu);
    followLookAndLanguage(this, [this] { update(); });
}

void MenuField::setTitle(const QString& title) {
    setText(title);
    setAccessibleName(title);
    update();
}

void MenuField::setIcon(std::optional<QIcon> icon) {
    icon_ = std::move(icon);
    update();
}

QSize MenuField::sizeHint() const {
    const QFontMetrics metrics(font());
    const int iconPart = icon_ ? 22 + 8 : 0;
    return QSize(12 + iconPart + metrics.horizontalAdvance(text()) + 8 + 10 + 12, 34);
}

QSize MenuField::minimumSizeHint() const {
    const int iconPart = icon_ ? 22 + 8 : 0;
    return QSize(12 + iconPart + 40 + 8 + 10 + 12, 34);
}

void MenuField::openMenu() {
    if (items_ == nullptr || items_->isEmpty()) {
        return;
    }
    items_->setLayoutDirection(layoutDirection());
    items_->setMinimumWidth(width());
    const QPoint below = isRightToLeft() ? QPoint(width(), height() + 4) : QPoint(0, height() + 4);
    items_->popup(mapToGlobal(below));
}

void MenuField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(controlOpacity(*this));
    fillWithBorder(painter, QRectF(rect()), 9, color(PaletteColor::contrast, isDown() ? 0.1 : 0.06),
                   Qt::transparent);
    const bool rtl = isRightToLeft();
    // Lays out the row from the leading edge: x is measured from it.
    auto place = [&](qreal leading, qreal width) {
        return rtl ? QRectF(this->width() - leading - width, 0, width, height())
                   : QRectF(leading, 0, width, height());
    };
    qreal x = 12;
    if (icon_) {
        const QRectF frame = place(x, 22);
        const QRectF square(frame.left(), (height() - 22) / 2.0, 22, 22);
        if (!icon_->isNull()) {
            icon_->paint(&painter, square.toAlignedRect(), Qt::AlignCenter);
        }
        x += 22 + 8;
    }
    const qreal chevronWidth = 10;
    const qreal titleWidth = std::max(0.0, width() - x - 8 - chevronWidth - 12);
    const QFontMetrics metrics(font());
    painter.setPen(color(PaletteColor::ink));
    painter.setFont(font());
    painter.drawText(place(x, titleWidth),
                     Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft),
                     metrics.elidedText(text(), Qt::ElideRight, qFloor(titleWidth)));
    const QRectF chevronFrame = place(width() - 12 - chevronWidth, chevronWidth);
    const QPixmap chevron = symbolPixmap(QStringLiteral("chevron.up.chevron.down"), QSizeF(chevronWidth, 12),
                                         color(PaletteColor::inkMuted), devicePixelRatioF());
    painter.drawPixmap(QPointF(chevronFrame.left(), (height() - 12) / 2.0), chevron);
}

} // namespace halvenmoor
