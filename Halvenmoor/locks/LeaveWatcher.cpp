#include "Halvenmoor/locks/LeaveWatcher.h"

#include <QEvent>
#include <QGuiApplication>

namespace halvenmoor {

LeaveWatcher::LeaveWatcher(QWidget* watched) : QObject(watched), watched_(watched) {
    watched->installEventFilter(this);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &LeaveWatcher::applicationStateChanged);
    follow();
}

void LeaveWatcher::follow() {
    // The window changes when the widget is moved into another one.
    QWidget* window = watched_ ? watched_->window() : nullptr;
    if (window != window_) {
        if (window_) {
            window_->removeEventFilter(this);
        }
        window_ = window;
        if (window_ && window_ != watched_) {
            window_->installEventFilter(this);
        }
    }
    QWindow* handle = window_ ? window_->windowHandle() : nullptr;
    if (handle != handle_) {
        if (handle_) {
            handle_->removeEventFilter(this);
        }
        handle_ = handle;
        if (handle_) {
            handle_->installEventFilter(this);
        }
    }
}

bool LeaveWatcher::eventFilter(QObject* object, QEvent* event) {
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Show:
    case QEvent::WinIdChange:
        if (object == watched_ || object == window_) {
            follow();
        }
        break;
    case QEvent::WindowDeactivate:
        if (object == window_ && window_->isVisible()) {
            emit left();
        }
        break;
    case QEvent::Expose:
        if (object == handle_ && window_ && window_->isVisible() && !handle_->isExposed()) {
            emit left();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(object, event);
}

void LeaveWatcher::applicationStateChanged(Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive && window_ && window_->isVisible()) {
        emit left();
    }
}

} // namespace halvenmoor
