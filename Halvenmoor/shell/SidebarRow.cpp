#include "Halvenmoor/shell/SidebarRow.h"

#include <QPainter>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/ui/Drawing.h"
#include "Halvenmoor/ui/Symbols.h"

namespace halvenmoor {

namespace {
constexpr int padding = 12;
constexpr int symbolFrame = 22;
constexpr int symbolSize = 18; // a symbol beside 15-point text
constexpr int spacing = 14;
} // namespace

SidebarRow::SidebarRow(const QString& title, const QString& systemImage, bool isSelected, QWidget* parent)
    : QAbstractButton(parent), systemImage_(systemImage) {
    setCheckable(true);
    setChecked(isSelected);
    setText(title);
    setAccessibleName(title);
    setFont(systemFont(15, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    followLookAndLanguage(this, [this] { update(); });
}

void SidebarRow::setTitle(const QString& title) {
    setText(title);
    setAccessibleName(title);
    update();
}

void SidebarRow::setSelected(bool selected) {
    setChecked(selected);
    update();
}

QSize SidebarRow::sizeHint() const {
    const QFontMetrics metrics(font());
    const int content = std::max(symbolSize, metrics.height());
    return QSize(padding + symbolFrame + spacing + metrics.horizontalAdvance(text()) + padding,
                 content + 2 * padding);
}

QSize SidebarRow::minimumSizeHint() const {
    return QSize(padding + symbolFrame + padding, sizeHint().height());
}

void SidebarRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool selected = isChecked();
    const bool rtl = isRightToLeft();
    if (selected) {
        fillWithBorder(painter, QRectF(rect()), 6, color(PaletteColor::raised), Qt::transparent);
        const QRectF bar = rtl ? QRectF(width() - 2, 0, 2, height()) : QRectF(0, 0, 2, height());
        painter.fillRect(bar, color(PaletteColor::accent));
    }
    const QColor ink = color(selected ? PaletteColor::ink : PaletteColor::inkMuted);
    const qreal symbolLeft = rtl ? width() - padding - symbolFrame : padding;
    const QPixmap symbol =
        symbolPixmap(systemImage_, QSizeF(symbolSize, symbolSize), ink, devicePixelRatioF());
    painter.drawPixmap(QPointF(symbolLeft + (symbolFrame - symbolSize) / 2.0, (height() - symbolSize) / 2.0),
                       symbol);

    const int textStart = padding + symbolFrame + spacing;
    const int textWidth = std::max(0, width() - textStart - padding);
    const QRect textRect =
        rtl ? QRect(padding, 0, textWidth, height()) : QRect(textStart, 0, textWidth, height());
    painter.setPen(ink);
    painter.setFont(font());
    const QFontMetrics metrics(font());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft),
                     metrics.elidedText(text(), Qt::ElideRight, textWidth));
}

} // namespace halvenmoor
