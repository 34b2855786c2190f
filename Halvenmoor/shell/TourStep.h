#pragma once

#include <array>

namespace halvenmoor {

// The steps of the guided tour, in order.
enum class TourStep { home, blocks, locks, sessions, schedules, browsers, statistics };

inline constexpr std::array<TourStep, 7> allTourSteps{
    TourStep::home,      TourStep::blocks,   TourStep::locks,     TourStep::sessions,
    TourStep::schedules, TourStep::browsers, TourStep::statistics};

} // namespace halvenmoor
