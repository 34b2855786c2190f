#include "Halvenmoor/sessions/DayTurns.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QWidget>

namespace halvenmoor {

DayTurns::DayTurns(QWidget* view, const Clock& clock, Calendar calendar, std::function<void()> turned)
    : QObject(view), clock_(clock), calendar_(std::move(calendar)), turned_(std::move(turned)) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &DayTurns::check);
    view->installEventFilter(this);
    day_ = today();
    arm();
}

std::optional<Date> DayTurns::today() const {
    return calendar_.startOfDay(clock_.now());
}

void DayTurns::check() {
    const std::optional<Date> day = today();
    if (day != day_) {
        day_ = day;
        turned_();
    }
    arm();
}

void DayTurns::arm() {
    const Date now = clock_.now();
    double wait = 3600;
    if (day_) {
        if (const auto next = calendar_.addingDays(*day_, 1)) {
            wait = std::clamp(*next - now + 1, 1.0, 3600.0);
        }
    }
    timer_.start(static_cast<int>(std::ceil(wait * 1000)));
}

bool DayTurns::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show) {
        day_ = today();
        turned_();
        arm();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace halvenmoor
