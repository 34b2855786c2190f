#include "Halvenmoor/ui/TextLabel.h"

#include <QEvent>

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

void TextLabel::paintEvent(QPaintEvent* event) {
    if (palette().color(QPalette::WindowText) != color(color_)) {
        applyColor();
    }
    QLabel::paintEvent(event);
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
