/*
 * Lays a half-transparent veil over its parent with the tour's card on top, and turns keys into
 * moves of the tour. A shortcut calls press, tourMoveForKey picks the move, applyTourMove passes
 * it to the model, and the model's stepChanged comes back to switch the shortcuts on or off.
 * cardGeometry places both the card and its shadow, so it has to be applied again whenever the
 * size or the layout direction changes.
 */
#include "Halvenmoor/tour/TourOverlay.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>

#include "Halvenmoor/look/AppAppearance.h"
#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/tour/TourCard.h"
#include "Halvenmoor/tour/TourDrawing.h"
#include "Halvenmoor/tour/TourModel.h"
#include "Halvenmoor/ui/Drawing.h"

namespace halvenmoor {

std::optional<TourMove> tourMoveForKey(int key, Qt::KeyboardModifiers modifiers, bool rightToLeft) {
    switch (key) {
    case Qt::Key_Escape:
        return TourMove::end;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return TourMove::advance;
    case Qt::Key_Right:
    case Qt::Key_Left:
        // Arrows come with the keypad flag on some keyboards; any other
        // modifier makes them another key.
        if ((modifiers & ~Qt::KeypadModifier) != Qt::NoModifier) {
            return std::nullopt;
        }
        // Forward is the way the layout reads: Right advances in a left-to-right layout and goes
        // back in a right-to-left one, and Left does the opposite.
        return (key == Qt::Key_Right) != rightToLeft ? TourMove::advance : TourMove::back;
    default:
        return std::nullopt;
    }
}

void applyTourMove(TourModel& model, TourMove move) {
    switch (move) {
    case TourMove::advance:
        model.advance();
        break;
    case TourMove::back:
        model.back();
        break;
    case TourMove::end:
        model.end();
        break;
    }
}

TourOverlay::TourOverlay(TourModel& model, int sidebarWidth, QWidget* parent)
    : QWidget(parent), model_(model), sidebarWidth_(sidebarWidth), card_(new TourCard(model, this)) {
    // The veil is no content of its own: only the card speaks.
    setAccessibleName(QString());
    setFocusPolicy(Qt::StrongFocus);
    const std::array<int, 5> keys{Qt::Key_Escape, Qt::Key_Right, Qt::Key_Left, Qt::Key_Return, Qt::Key_Enter};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const int key = keys[i];
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        // The keys work wherever the focus is in the window, the card's own controls included.
        shortcut->setContext(Qt::WindowShortcut);
        // The key is captured by value, as the loop's variable is gone by the time the shortcut
        // fires.
        connect(shortcut, &QShortcut::activated, this, [this, key] { press(key); });
        keys_[i] = shortcut;
    }
    // Once the tour has ended the overlay only leaves: its keys stop at once.
    connect(&model_, &TourModel::stepChanged, this, [this] {
        for (QShortcut* shortcut : keys_) {
            // Follows the model both ways, so a tour started again on the same overlay has its
            // keys back.
            shortcut->setEnabled(model_.isRunning());
        }
    });
    followLookAndLanguage(this, [this] { update(); });
}

void TourOverlay::press(int key) {
    // The shortcuts are made of bare keys, so there is no modifier to pass on.
    if (const auto move = tourMoveForKey(key, Qt::NoModifier, isRightToLeft())) {
        applyTourMove(model_, *move);
    }
}

QRect TourOverlay::cardGeometry() const {
    // In a right-to-left layout the sidebar stands on the right and the content starts at 0.
    const int contentLeft = isRightToLeft() ? 0 : sidebarWidth_;
    const int contentWidth = std::max(0, width() - sidebarWidth_);
    // Centred beside the sidebar, not in the window: 900 wide with a sidebar of 200, the middle is
    // at 550. Content narrower than the card lets it stick out evenly on both sides.
    const int x = contentLeft + (contentWidth - TourCard::cardWidth) / 2;
    // The card hangs from the bottom edge; in a window too low for that, the space on top wins and
    // the card runs past the bottom.
    const int y = std::max(topSpace, height() - bottomSpace - TourCard::cardHeight);
    return {x, y, TourCard::cardWidth, TourCard::cardHeight};
}

void TourOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), color(PaletteColor::canvas, 0.5));
    // The card's shadow falls only in the light appearance.
    if (AppAppearance::shared().current() == AppAppearance::Choice::light) {
        drawShadow(painter, QRectF(cardGeometry()).translated(0, 10), TourCard::cornerRadius, 24,
                   color(PaletteColor::contrast, 0.16));
    }
}

void TourOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    card_->setGeometry(cardGeometry());
}

void TourOverlay::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) {
        // Turning the direction leaves the size as it is, so no resize event would move the card
        // to the other side.
        card_->setGeometry(cardGeometry());
    }
}

// No click reaches the window under the veil.
void TourOverlay::mousePressEvent(QMouseEvent* event) {
    // An accepted event isn't passed on to the parent widget, which an ignored one would be.
    event->accept();
}

void TourOverlay::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void TourOverlay::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}

void TourOverlay::wheelEvent(QWheelEvent* event) {
    event->accept();
}

} // namespace halvenmoor
