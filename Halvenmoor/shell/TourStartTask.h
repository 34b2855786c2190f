#pragma once

#include <functional>

#include <QObject>
#include <QSettings>

#include "Halvenmoor/tour/TourStep.h"

namespace halvenmoor {

// What the first-run tour start needs of the guided tour.
struct TourHooks {
    std::function<bool()> shouldStart;     // the tour model's "should start"
    std::function<void()> markForcedShown; // forcedShown = true
    std::function<void(TourStep)> setStep; // the tour's current step
};

// True when a window has a sheet (a visible window-modal dialog) or the
// application has a modal window.
bool applicationShowsSheetOrModal();

// Starts the guided tour on a first run, once the root view is shown and no
// sheet or modal window is open: 0.7 s after the view appears, then every
// 0.5 s while something is open. When it starts the tour it marks it as
// forced, stores "tourSeen" = true and sets the first step. Cancelled when
// the view goes away.
class TourStartTask : public QObject {
    Q_OBJECT

  public:
    // Runs `then` after some milliseconds (a single-shot timer by default).
    using Wait = std::function<void(int milliseconds, std::function<void()> then)>;

    TourStartTask(TourHooks hooks, QSettings& defaults, QObject* parent = nullptr);

    void setWait(Wait wait) { wait_ = std::move(wait); }
    void setBusyCheck(std::function<bool()> isBusy) { isBusy_ = std::move(isBusy); }

    // The root view was shown; a task still running is replaced.
    void start();
    // The root view went away.
    void cancel();
    bool isRunning() const { return running_; }

  private:
    void check(unsigned run);
    void finish() { running_ = false; }

    TourHooks hooks_;
    QSettings& defaults_;
    Wait wait_;
    std::function<bool()> isBusy_ = applicationShowsSheetOrModal;
    unsigned run_ = 0;
    bool running_ = false;
    bool cancelled_ = false;
};

} // namespace halvenmoor
