#include "Halvenmoor/shell/TourStartTask.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace halvenmoor {

bool applicationShowsSheetOrModal() {
    if (QApplication::activeModalWidget() != nullptr) {
        return true;
    }
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget* window : windows) {
        if (window->isVisible() && window->windowModality() != Qt::NonModal) {
            return true;
        }
    }
    return false;
}

TourStartTask::TourStartTask(TourHooks hooks, QSettings& defaults, QObject* parent)
    : QObject(parent), hooks_(std::move(hooks)), defaults_(defaults) {
    wait_ = [this](int milliseconds, std::function<void()> then) {
        QTimer::singleShot(milliseconds, this, std::move(then));
    };
}

void TourStartTask::start() {
    const unsigned run = ++run_;
    cancelled_ = false;
    running_ = false;
    if (!hooks_.shouldStart || !hooks_.shouldStart()) {
        return;
    }
    running_ = true;
    wait_(700, [this, run] {
        if (run == run_ && running_) {
            check(run);
        }
    });
}

void TourStartTask::cancel() {
    // A task waiting out its first 0.7 s is cut short and then ends at its
    // next check; with nothing left to do either way, it ends here.
    cancelled_ = true;
    running_ = false;
    ++run_;
}

void TourStartTask::check(unsigned run) {
    if (isBusy_()) {
        wait_(500, [this, run] {
            if (run != run_ || cancelled_) {
                finish();
                return;
            }
            check(run);
        });
        return;
    }
    if (cancelled_) {
        finish();
        return;
    }
    finish();
    if (hooks_.shouldStart && hooks_.shouldStart()) {
        if (hooks_.markForcedShown) {
            hooks_.markForcedShown();
        }
        defaults_.setValue(QStringLiteral("tourSeen"), true);
        if (hooks_.setStep) {
            hooks_.setStep(TourStep::home);
        }
    }
}

} // namespace halvenmoor
