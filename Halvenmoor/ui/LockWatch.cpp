#include "Halvenmoor/ui/LockWatch.h"

#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace halvenmoor {

namespace {

constexpr int lookEvery = 1000; // milliseconds

// The timer of followLocks(): it runs while its view shows.
class LockFollower : public QObject {
  public:
    LockFollower(QWidget* view, std::function<void()> refresh) : QObject(view), refresh_(std::move(refresh)) {
        ticks_.setInterval(lookEvery);
        connect(&ticks_, &QTimer::timeout, this, [this] { refresh_(); });
        view->installEventFilter(this);
        if (view->isVisible()) {
            ticks_.start();
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            refresh_();
            ticks_.start();
        } else if (event->type() == QEvent::Hide) {
            ticks_.stop();
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void()> refresh_;
    QTimer ticks_;
};

} // namespace

void closeWhenLocked(QDialog* sheet, std::function<bool()> locked) {
    // The sheet's own timer: it ends with the sheet.
    auto* watch = new QTimer(sheet);
    watch->setInterval(lookEvery);
    QObject::connect(watch, &QTimer::timeout, sheet, [sheet, watch, locked = std::move(locked)] {
        if (locked && locked()) {
            watch->stop();
            sheet->reject();
        }
    });
    watch->start();
}

void followLocks(QWidget* view, std::function<void()> refresh) {
    if (refresh) {
        new LockFollower(view, std::move(refresh));
    }
}

} // namespace halvenmoor
