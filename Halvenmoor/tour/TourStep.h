#pragma once

#include <array>
#include <optional>

#include <QString>

namespace halvenmoor {

// The steps of the guided tour, in order; each step's raw value is its place
// in the tour, from 0.
enum class TourStep { home, blocks, locks, sessions, schedules, browsers, statistics };

inline constexpr std::array<TourStep, 7> allTourSteps{
    TourStep::home,      TourStep::blocks,   TourStep::locks,     TourStep::sessions,
    TourStep::schedules, TourStep::browsers, TourStep::statistics};

inline constexpr int tourStepRaw(TourStep step) {
    return static_cast<int>(step);
}

// The step of a raw value; none outside 0 to 6.
inline constexpr std::optional<TourStep> tourStepFromRaw(int raw) {
    if (raw < 0 || raw >= static_cast<int>(allTourSteps.size())) {
        return std::nullopt;
    }
    return allTourSteps[static_cast<std::size_t>(raw)];
}

// The step's title and what it explains, looked up in the app language each
// time they are asked for.
QString tourStepTitle(TourStep step);
QString tourStepText(TourStep step);

} // namespace halvenmoor
