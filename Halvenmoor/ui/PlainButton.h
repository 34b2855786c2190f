#pragma once

#include <QAbstractButton>

#include "Halvenmoor/look/Palette.h"

namespace halvenmoor {

// A button drawn as its text alone, in a font and a palette colour, aligned
// to the leading edge.
class PlainButton : public QAbstractButton {
    Q_OBJECT

  public:
    PlainButton(const QString& title, const QFont& font, PaletteColor color, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setColor(PaletteColor color);
    PaletteColor paletteColorName() const { return color_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    PaletteColor color_;
};

} // namespace halvenmoor
