#include "Halvenmoor/ui/SheetButton.h"

#include <QPainter>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/ui/Drawing.h"

namespace halvenmoor {

SheetButton::SheetButton(const QString& title, bool prominent, bool isEnabled, std::function<void()> action,
                         QWidget* parent)
    : QAbstractButton(parent), prominent_(prominent) {
    setText(title);
    setAccessibleName(title);
    setFont(systemFont(13, QFont::DemiBold));
    setEnabled(isEnabled);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (action) {
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    }
    followLookAndLanguage(this, [this] { update(); });
}

void SheetButton::setTitle(const QString& title) {
    setText(title);
    setAccessibleName(title);
}

void SheetButton::setProminent(bool prominent) {
    if (prominent != prominent_) {
        prominent_ = prominent;
        update();
    }
}

QSize SheetButton::sizeHint() const {
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(text()) + 36, 34);
}

void SheetButton::paintEvent(QPaintEvent*) {
    // Disabled, either role looks the same: faint text on the hairline fill.
    QColor text = color(isEnabled() ? PaletteColor::ink : PaletteColor::inkFaint);
    QColor fill = color(PaletteColor::contrast, 0.07);
    if (prominent_ && isEnabled()) {
        text = Qt::white;
        fill = color(PaletteColor::accent);
    }
    if (isDown()) {
        fill = fill.darker(110);
    }
    QPainter painter(this);
    fillWithBorder(painter, QRectF(rect()), 9, fill, Qt::transparent);
    painter.setPen(text);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, this->text());
}

} // namespace halvenmoor
