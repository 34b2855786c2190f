#pragma once

class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace halvenmoor {

// A frameless scroll area that scrolls up and down only (its content always
// takes the viewport's width) and leaves its viewport unpainted, so the
// window's own background shows through.
QScrollArea* newScrollArea(QWidget* parent);

// A view's scrolling page: a scroll area filling the view edge to edge,
// whose content is one column with `margins` on every side and `spacing`
// between its rows (-1: the style's).
struct ScrollingPage {
    QScrollArea* scroll = nullptr;
    QWidget* content = nullptr;
    QVBoxLayout* column = nullptr;
};
ScrollingPage fillWithScrollingPage(QWidget* view, int margins, int spacing = -1);

} // namespace halvenmoor
