#pragma once

#include <optional>

#include <QObject>
#include <QSettings>

#include "Halvenmoor/shell/AppSection.h"
#include "Halvenmoor/tour/TourStep.h"

namespace halvenmoor {

// The section a tour step shows: home and browsers on Home, blocks and locks
// on Blocks, sessions on Sessions, schedules on Schedules, statistics on
// Statistics.
AppSection sectionForTourStep(TourStep step);

// The main window's selection and how it follows the guided tour. The first
// selection comes from "initialSection" (read only); the tour remembers the
// section it started from and returns to it when it ends.
class RootNavigation : public QObject {
    Q_OBJECT

  public:
    explicit RootNavigation(AppSection initial, QObject* parent = nullptr);

    // The raw value stored under "initialSection", or Home for none or any
    // other text.
    static AppSection initialSection(const QSettings& defaults);

    AppSection selection() const { return selection_; }
    // A row press, its shortcut, or the home screen's choice.
    void select(AppSection section);

    std::optional<TourStep> tourStep() const { return step_; }
    std::optional<AppSection> beforeTour() const { return beforeTour_; }

    // The tour's step changed: a beginning tour remembers the selection and
    // shows its step's section; a next step shows its section; an ending
    // tour returns to the remembered section, if any.
    void setTourStep(std::optional<TourStep> step);
    // The root view appeared: a showing step moves the selection to its section.
    void appeared();

  signals:
    void selectionChanged(halvenmoor::AppSection section);
    void tourStepChanged();

  private:
    AppSection selection_;
    std::optional<TourStep> step_;
    std::optional<AppSection> beforeTour_;
};

} // namespace halvenmoor
