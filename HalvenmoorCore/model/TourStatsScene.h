#pragma once

#include <array>
#include <cstdint>

namespace halvenmoor {

// The tour's picture of the statistics: sample figures count up, a week's
// hours with a bar a day beside the streak and the sessions kept. Nothing is
// read from the user's history.
struct TourStatsScene {
    // Hours focused each day, the locale's first weekday first.
    static constexpr std::array<double, 7> hours{2.5, 4, 3, 6, 5, 1.5, 0};
    static constexpr double weekSeconds = 79200; // their sum, 22 hours
    static constexpr std::int64_t streakDays = 12;
    static constexpr std::int64_t sessions = 5;
    static constexpr double tallestBar = 54; // points

    struct Frame {
        double weekShown = 0;               // seconds, whole 10 minutes
        std::array<double, 7> barHeights{}; // points, at least 6
        std::array<double, 7> barOpacity{}; // of the accent colour
        std::int64_t streak = 0;
        double streakScale = 1;
        std::int64_t kept = 0; // of `sessions`
        double opacity = 0;    // of the whole scene

        bool operator==(const Frame&) const = default;
    };

    static constexpr double period = 6.5;
    static constexpr double still = 4.6;

    static Frame at(double t);
};

} // namespace halvenmoor
