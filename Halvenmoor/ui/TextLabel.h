#pragma once

#include <QLabel>
#include <QPainter>

#include "Halvenmoor/look/Palette.h"

namespace halvenmoor {

// A label in a font and a palette colour that follows the appearance in
// force where it is drawn (a part of a window may keep one look). Its
// text starts at the leading edge of its own direction, whatever the
// direction of the text (a Latin name in an Arabic window starts on the right).
class TextLabel : public QLabel {
    Q_OBJECT

  public:
    TextLabel(const QString& text, const QFont& font, PaletteColor color, QWidget* parent = nullptr);

    void setColor(PaletteColor color);
    PaletteColor paletteColorName() const { return color_; }

    // Draws the text as the label shows it, laid out in `room`, in the
    // painter's pen, with nothing clipped: a check can see ink that the
    // label's own edges would cut.
    void drawText(QPainter& painter, const QRect& room) const;
    // Where the label lays its text out, in its own coordinates.
    QRect textRoom() const;

  protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Takes the colour anew when the appearance in force where it is drawn
    // changed; before painting.
    void keepColor();

  private:
    // Whether the label wraps a plain text that it draws itself.
    bool wrapsOnItsOwn() const;
    void applyAlignment();
    void applyColor();

    PaletteColor color_;
};

} // namespace halvenmoor
