#pragma once

#include <optional>

#include <QObject>
#include <QSettings>

#include "Halvenmoor/tour/TourStep.h"

namespace halvenmoor {

// The guided tour's state: which step shows, if any, and the four moves every
// control of the tour makes (start, advance, back, end). Nothing of it is
// kept but "tourSeen": a tour cut short by quitting is not resumed.
//
// User defaults: "tourSeen" (written true whenever the app starts the tour)
// and "startTour" (read only; set from outside, it asks for the tour at
// every launch).
class TourModel : public QObject {
    Q_OBJECT

  public:
    // The one model of the process, on the app's user defaults.
    static TourModel& shared();

    explicit TourModel(QSettings& defaults, QObject* parent = nullptr);

    // The step showing; none while the tour isn't running.
    std::optional<TourStep> step() const { return step_; }
    // Sets the step; the same step again tells nobody.
    void setStep(std::optional<TourStep> step);
    // Whether the tour runs: the app's other notices wait while it does.
    bool isRunning() const { return step_.has_value(); }

    // Whether the app has started the tour itself in this process.
    bool forcedShown() const { return forcedShown_; }
    void markForcedShown() { forcedShown_ = true; }

    // Whether the first-run start should start it: no step shows, and
    // either the tour was never seen, or "startTour" asks for it and the app
    // hasn't started it in this process yet.
    bool shouldStart() const;

    // Starts from the first step whatever shows, and notes the tour as seen.
    void start();
    // The next step; past the last one the tour ends.
    void advance();
    // The step before; nothing on the first.
    void back();
    // Ends the tour.
    void end();

  signals:
    void stepChanged();

  private:
    QSettings& defaults_;
    std::optional<TourStep> step_;
    bool forcedShown_ = false;
};

} // namespace halvenmoor
