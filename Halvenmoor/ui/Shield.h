#pragma once

#include <QPainterPath>
#include <QWidget>

class QPainter;

namespace halvenmoor {

// The shield with a padlock, drawn on a 64 × 64 grid scaled to `size`:
// `accent` with a soft glow when active, `inkFaint` without one otherwise.
// Hidden from accessibility.
class Shield : public QWidget {
    Q_OBJECT

  public:
    Shield(qreal size, bool active, QWidget* parent = nullptr);

    void setActive(bool active);
    bool isActive() const { return active_; }

    // The outline, the padlock's body and its shackle in points for a size.
    static QPainterPath outline(qreal size);
    static QPainterPath body(qreal size);
    static QPainterPath shackle(qreal size);
    // The shield without its glow, in a square of `size` at the painter's
    // origin (drawn pictures of the app use it).
    static void draw(QPainter& painter, qreal size, bool active);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void refresh();

    qreal size_;
    bool active_;
};

} // namespace halvenmoor
