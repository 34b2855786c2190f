#pragma once

#include <QWidget>

#include "Halvenmoor/look/Palette.h"

namespace halvenmoor {

// The app's mark: the "Logo" artwork drawn as a template in one palette
// colour, `size` points square; with `glow`, a soft `accent` glow around it.
// Hidden from accessibility.
class Logo : public QWidget {
    Q_OBJECT

  public:
    Logo(qreal size, bool glow, PaletteColor color, QWidget* parent = nullptr);

    qreal logoSize() const { return size_; }
    bool hasGlow() const { return glow_; }

    // The artwork alone, for other drawings (the menu-bar item).
    static QPixmap pixmap(qreal size, const QColor& color, qreal devicePixelRatio);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void refresh();

    qreal size_;
    bool glow_;
    PaletteColor color_;
};

} // namespace halvenmoor
