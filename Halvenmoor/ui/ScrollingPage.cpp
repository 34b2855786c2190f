#include "Halvenmoor/ui/ScrollingPage.h"

#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

namespace halvenmoor {

QScrollArea* newScrollArea(QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

ScrollingPage fillWithScrollingPage(QWidget* view, int margins, int spacing) {
    ScrollingPage page;
    auto* whole = new QVBoxLayout(view);
    whole->setContentsMargins(0, 0, 0, 0);
    page.scroll = newScrollArea(view);
    whole->addWidget(page.scroll);
    page.content = new QWidget(page.scroll);
    page.content->setAutoFillBackground(false);
    page.column = new QVBoxLayout(page.content);
    page.column->setContentsMargins(margins, margins, margins, margins);
    page.column->setSpacing(spacing);
    page.scroll->setWidget(page.content);
    return page;
}

} // namespace halvenmoor
