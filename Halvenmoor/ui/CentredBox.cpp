/*
 * Measures one content widget and places it centred. The size hints, the height for a width and
 * the placing all go through the same two steps, first contentWidth and then contentHeight at that
 * width, so what is reported to a layout is what the content gets. A resize or a layout request
 * from the content places it again.
 */
#include "Halvenmoor/ui/CentredBox.h"

#include <algorithm>

#include <QEvent>

namespace halvenmoor {

CentredBox::CentredBox(QWidget* content, QWidget* parent) : QWidget(parent), content_(content) {
    // The content must exist here; the null checks elsewhere cover its deletion later.
    content_->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int CentredBox::contentWidth(int room) const {
    if (content_ == nullptr) {
        return 0;
    }
    // A minimum width of 0 means none was set, so the widget's own hint stands in.
    const int least =
        content_->minimumWidth() > 0 ? content_->minimumWidth() : content_->minimumSizeHint().width();
    // The maximum is applied last and wins. With a least of 100 and a maximum of 300, a room of
    // 500 gives 300 and a room of 60 gives 100.
    return std::min(std::max(room, least), content_->maximumWidth());
}

int CentredBox::contentHeight(int width) const {
    if (content_ == nullptr) {
        return 0;
    }
    // A negative height means the content has no answer for this width; its size hint then
    // decides.
    const int height = content_->hasHeightForWidth() ? content_->heightForWidth(width) : -1;
    const int wanted = height >= 0 ? height : content_->sizeHint().height();
    return std::min(std::max(wanted, content_->minimumHeight()), content_->maximumHeight());
}

int CentredBox::heightForWidth(int width) const {
    return contentHeight(contentWidth(width));
}

QSize CentredBox::sizeHint() const {
    if (content_ == nullptr) {
        return {0, 0};
    }
    const int width = contentWidth(content_->sizeHint().width());
    return {width, contentHeight(width)};
}

QSize CentredBox::minimumSizeHint() const {
    // As a wrapping label does: its least width, and its height where it is
    // widest; the height at any width comes from heightForWidth.
    return {contentWidth(0), contentHeight(contentWidth(QWIDGETSIZE_MAX))};
}

bool CentredBox::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) {
        // The content's measure changed: ask again, and place it anew.
        updateGeometry();
        // A new measure need not end in a resize, so the content is placed here too.
        place();
    }
    return QWidget::event(event);
}

void CentredBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void CentredBox::place() {
    if (content_ == nullptr) {
        return;
    }
    const int width = contentWidth(this->width());
    const int height = contentHeight(width);
    // Content taller than the box starts at the top, so its first lines stay in view. Content
    // wider than the box hangs over equally on both sides.
    content_->setGeometry((this->width() - width) / 2, std::max(0, (this->height() - height) / 2), width,
                          height);
}

} // namespace halvenmoor
