#include "Halvenmoor/ui/TextLabel.h"

#include <cmath>

#include <QEvent>
#include <QStyle>
#include <QTextLayout>

#include "Halvenmoor/look/AppAppearance.h"

namespace halvenmoor {

TextLabel::TextLabel(const QString& text, const QFont& font, PaletteColor color, QWidget* parent)
    : QLabel(text, parent), color_(color) {
    setFont(font);
    setTextFormat(Qt::PlainText);
    applyColor();
    applyAlignment();
    connect(&AppAppearance::shared(), &AppAppearance::currentChanged, this, [this] { applyColor(); });
}

void TextLabel::setColor(PaletteColor color) {
    color_ = color;
    applyColor();
}

void TextLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) {
        applyAlignment();
    }
}

void TextLabel::keepColor() {
    if (palette().color(QPalette::WindowText) != color(color_)) {
        applyColor();
    }
}

void TextLabel::paintEvent(QPaintEvent* event) {
    keepColor();
    if (!wrapsOnItsOwn()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    drawText(painter, textRoom());
}

bool TextLabel::wrapsOnItsOwn() const {
    constexpr Qt::TextInteractionFlags selecting =
        Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable;
    return wordWrap() && textFormat() == Qt::PlainText && !(textInteractionFlags() & selecting) &&
           pixmap().isNull();
}

QRect TextLabel::textRoom() const {
    return contentsRect().adjusted(margin(), margin(), -margin(), -margin());
}

void TextLabel::drawText(QPainter& painter, const QRect& room) const {
    painter.setFont(font());
    painter.setLayoutDirection(layoutDirection());
    // As a label sides its text: by the text's own direction.
    const Qt::Alignment align =
        QStyle::visualAlignment(text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight, alignment());
    if (!wrapsOnItsOwn()) {
        style()->drawItemText(&painter, room, static_cast<int>(align) | (wordWrap() ? Qt::TextWordWrap : 0),
                              palette(), isEnabled(), text(), QPalette::NoRole);
        return;
    }
    // The painter's own wrapping sets a right-to-left line that ends at a
    // space too far by that space, past the leading edge, so that the last
    // letter of an Arabic line is cut; the line's own layout places it
    // within the width. Lines break where the label measured them.
    QString shown = text();
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(shown, font());
    QTextOption option(align & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WordWrap);
    option.setTextDirection(layoutDirection());
    layout.setTextOption(option);
    const QFontMetricsF metrics(font());
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(room.width());
        height = std::ceil(height + (line.lineNumber() > 0 ? metrics.leading() : 0));
        line.setPosition(QPointF(0, height));
        height += line.ascent() + line.descent();
    }
    layout.endLayout();
    qreal top = room.top();
    if (align & Qt::AlignVCenter) {
        top += (room.height() - height) / 2;
    } else if (align & Qt::AlignBottom) {
        top += room.height() - height;
    }
    layout.draw(&painter, QPointF(room.left(), top));
}

void TextLabel::applyAlignment() {
    if (alignment() & (Qt::AlignHCenter | Qt::AlignJustify)) {
        return; // a caller's own choice
    }
    const Qt::Alignment vertical = alignment() & Qt::AlignVertical_Mask;
    setAlignment(vertical | Qt::AlignAbsolute | (isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft));
}

void TextLabel::applyColor() {
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, color(color_));
    palette.setColor(QPalette::Text, color(color_));
    setPalette(palette);
}

} // namespace halvenmoor
