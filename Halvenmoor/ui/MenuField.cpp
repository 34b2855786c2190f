#include "Halvenmoor/ui/MenuField.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/ui/Drawing.h"
#include "Halvenmoor/ui/HoverText.h"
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

QRectF MenuField::titleRoom() const {
    const qreal leading = 12 + (icon_ ? 22 + 8 : 0);
    const qreal chevronWidth = 10;
    const qreal width = std::max(0.0, this->width() - leading - 8 - chevronWidth - 12);
    return isRightToLeft() ? QRectF(this->width() - leading - width, 0, width, height())
                           : QRectF(leading, 0, width, height());
}

QString MenuField::shownTitle() const {
    return QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, titleRoom().width());
}

std::vector<DrawnText> MenuField::drawnTexts() const {
    const QRectF room = titleRoom();
    const qreal lineHeight = QFontMetricsF(font()).height();
    return {{shownTitle(), font(), QRectF(room.left(), (height() - lineHeight) / 2, room.width(), lineHeight),
             1}};
}

bool MenuField::event(QEvent* event) {
    if (toolTip().isEmpty() && answerHover(*this, event, [this](const QPoint&) {
            return shownTitle() != text() ? std::optional(text()) : std::nullopt;
        })) {
        return true;
    }
    return QAbstractButton::event(event);
}

void MenuField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(controlOpacity(*this));
    fillWithBorder(painter, QRectF(rect()), 9, color(PaletteColor::contrast, isDown() ? 0.1 : 0.06),
                   Qt::transparent);
    const bool rtl = isRightToLeft();
    if (icon_) {
        const qreal left = rtl ? width() - 12 - 22 : 12;
        const QRectF square(left, (height() - 22) / 2.0, 22, 22);
        if (!icon_->isNull()) {
            icon_->paint(&painter, square.toAlignedRect(), Qt::AlignCenter);
        }
    }
    painter.setPen(color(PaletteColor::ink));
    painter.setFont(font());
    // The title reads in its own direction (a block's name may be either),
    // its ellipsis where it ends.
    const QString title = shownTitle();
    const int own = title.isRightToLeft() ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight;
    painter.drawText(
        titleRoom(),
        static_cast<int>(Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft)) | own,
        title);
    const qreal chevronWidth = 10;
    const qreal chevronLeft = rtl ? 12 : width() - 12 - chevronWidth;
    const QPixmap chevron = symbolPixmap(QStringLiteral("chevron.up.chevron.down"), QSizeF(chevronWidth, 12),
                                         color(PaletteColor::inkMuted), devicePixelRatioF());
    painter.drawPixmap(QPointF(chevronLeft, (height() - 12) / 2.0), chevron);
}

} // namespace halvenmoor
