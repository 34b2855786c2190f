#include "Halvenmoor/shell/RootNavigation.h"

namespace halvenmoor {

AppSection sectionForTourStep(TourStep step) {
    switch (step) {
    case TourStep::home:
    case TourStep::browsers:
        return AppSection::home;
    case TourStep::blocks:
    case TourStep::locks:
        return AppSection::blocks;
    case TourStep::sessions:
        return AppSection::now;
    case TourStep::schedules:
        return AppSection::schedules;
    case TourStep::statistics:
        return AppSection::history;
    }
    return AppSection::home;
}

RootNavigation::RootNavigation(AppSection initial, QObject* parent) : QObject(parent), selection_(initial) {}

AppSection RootNavigation::initialSection(const QSettings& defaults) {
    const QVariant stored = defaults.value(QStringLiteral("initialSection"));
    if (stored.typeId() != QMetaType::QString) {
        return AppSection::home;
    }
    return appSectionFromRaw(stored.toString()).value_or(AppSection::home);
}

void RootNavigation::select(AppSection section) {
    if (section == selection_) {
        return;
    }
    selection_ = section;
    emit selectionChanged(section);
}

void RootNavigation::setTourStep(std::optional<TourStep> step) {
    if (step == step_) {
        return;
    }
    const std::optional<TourStep> old = step_;
    step_ = step;
    if (step) {
        if (!old) {
            beforeTour_ = selection_;
        }
        select(sectionForTourStep(*step));
    } else if (beforeTour_) {
        const AppSection back = *beforeTour_;
        beforeTour_.reset();
        select(back);
    }
    emit tourStepChanged();
}

void RootNavigation::appeared() {
    if (step_) {
        select(sectionForTourStep(*step_));
    }
}

} // namespace halvenmoor
