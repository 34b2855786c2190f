/*
 * Moves the tour from step to step and decides whether it should start; each move ends in setStep,
 * which signals only a real change.
 */
#include "Halvenmoor/tour/TourModel.h"

#include "platform/desktop/UserDefaults.h"

namespace halvenmoor {

namespace {

const QString seenKey = QStringLiteral("tourSeen");
const QString askedKey = QStringLiteral("startTour");

} // namespace

TourModel& TourModel::shared() {
    // Made at the first call and never deleted, so the reference stays good until the process
    // ends.
    static TourModel* model = new TourModel(userDefaults());
    return *model;
}

TourModel::TourModel(QSettings& defaults, QObject* parent) : QObject(parent), defaults_(defaults) {}

void TourModel::setStep(std::optional<TourStep> step) {
    if (step == step_) {
        return;
    }
    step_ = step;
    emit stepChanged();
}

bool TourModel::shouldStart() const {
    if (step_) {
        return false;
    }
    const bool seen = defaults_.value(seenKey, false).toBool();
    const bool asked = defaults_.value(askedKey, false).toBool();
    // With both flags true this holds until start() sets forcedShown_, so the tour isn't started
    // again once it ends.
    return !seen || (!forcedShown_ && asked);
}

void TourModel::start() {
    forcedShown_ = true;
    defaults_.setValue(seenKey, true);
    setStep(TourStep::home);
}

void TourModel::advance() {
    if (!step_) {
        return;
    }
    setStep(tourStepFromRaw(tourStepRaw(*step_) + 1));
}

void TourModel::back() {
    if (!step_ || *step_ == TourStep::home) {
        return;
    }
    setStep(tourStepFromRaw(tourStepRaw(*step_) - 1));
}

void TourModel::end() {
    setStep(std::nullopt);
}

} // namespace halvenmoor
