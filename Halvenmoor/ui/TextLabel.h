#pragma once

#include <QLabel>
#include <QPainter>

#include "Halvenmoor/look/Palette.h"

namespace halvenmoor {

// A label in a font and a palette colour that follows the appearance in
// force where it is drawn (a part of a window may keep one look). Its
// text starts at the leading edge of its own direction, whatever the
// direction of the text (a Latin name in an Arabic window starts on the right).
// A wrapped text keeps each file path in it whole as far as a line allows,
// left to right: a long path breaks after a slash, never at a hyphen.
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
    // The text as laid out: the label's text with each path in it prepared
    // for wrapping. The same as the text when it holds no path.
    QString shownText() const;
    // A text with each path in it (a word that starts with "/" or "~/")
    // isolated to read left to right, free to break after its slashes and
    // held together at its hyphens.
    static QString pathsKeptWhole(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

  protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Takes the colour anew when the appearance in force where it is drawn
    // changed; before painting.
    void keepColor();

  private:
    // Whether the label wraps a plain text that it draws itself.
    bool wrapsOnItsOwn() const;
    // What the label needs at a width (none: the width it would choose), as
    // a label measures its text, for the text as shown.
    QSize shownSizeForWidth(int width) const;
    void applyAlignment();
    void applyColor();

    PaletteColor color_;
};

} // namespace halvenmoor
