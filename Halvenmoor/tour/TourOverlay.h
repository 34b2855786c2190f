#pragma once

#include <array>
#include <optional>

#include <QWidget>

class QShortcut;

namespace halvenmoor {

class TourCard;
class TourModel;

// What a key does to the tour.
enum class TourMove { advance, back, end };

// The tour's keys: Escape ends it, Return goes on (as "Next" or "Done"),
// and the arrow keys without modifiers go on and back, swapped in a
// right-to-left layout, where the next step lies to the left.
std::optional<TourMove> tourMoveForKey(int key, Qt::KeyboardModifiers modifiers, bool rightToLeft);
void applyTourMove(TourModel& model, TourMove move);

// Lies over the whole main window while the tour shows: a half-opaque veil
// that takes every click, the tour's keys, and the card, centred over the
// window's content beside the sidebar and 28 points above its bottom. It
// follows the model's steps until the tour ends; then its keys stop and the
// window takes it away.
class TourOverlay : public QWidget {
    Q_OBJECT

  public:
    static constexpr int bottomSpace = 28;
    static constexpr int topSpace = 24;

    // `sidebarWidth`: the window's sidebar with its hairline, on the leading side.
    TourOverlay(TourModel& model, int sidebarWidth, QWidget* parent = nullptr);

    TourCard* card() const { return card_; }
    int sidebarWidth() const { return sidebarWidth_; }
    // Where the card stands for the overlay's size and direction.
    QRect cardGeometry() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    void press(int key);

    TourModel& model_;
    int sidebarWidth_;
    TourCard* card_;
    std::array<QShortcut*, 5> keys_{};
};

} // namespace halvenmoor
