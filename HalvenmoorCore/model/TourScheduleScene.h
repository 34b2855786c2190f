#pragma once

#include <array>
#include <optional>

namespace halvenmoor {

// The tour's picture of a schedule: in a week grid like the schedule
// editor's, the cells of a weekday-morning schedule fill one weekday after
// another, a clock walks down today's column hour by hour, and when it
// reaches the schedule's start today's cells turn solid and a "Session
// started" pill pops in. Weekdays count from Sunday = 1; today is always
// Wednesday, whatever the real date.
struct TourScheduleScene {
    static constexpr int today = 4;
    static constexpr std::array<int, 5> hours{7, 8, 9, 10, 11};

    struct Cell {
        double fill = 0;     // the schedule's fill (0…1)
        bool active = false; // today's cell of a started session: solid
        double outline = 0;  // the clock's outline width, 0 for none

        bool operator==(const Cell&) const = default;
    };

    struct Frame {
        std::array<int, 7> columns{}; // the weekday of each column, in order
        // cells[row][column], rows in the order of `hours`.
        std::array<std::array<Cell, 7>, 5> cells{};
        std::optional<int> clockHour; // the hour the clock marks today
        double pillScale = 0.85;
        double pillOpacity = 0;
        double opacity = 0; // of the whole scene

        bool operator==(const Frame&) const = default;
    };

    static constexpr double period = 7.0;
    static constexpr double still = 5.0;

    double fillFrom = 0.4;  // the first scheduled weekday starts to fill
    double clockFrom = 2.2; // the clock first marks today's first row
    double started = 3.5;   // the scheduled session starts

    // Whether the schedule shown covers a weekday and an hour: Monday to
    // Friday, at 9 and at 10.
    static bool scheduled(int weekday, int hour);

    // The frame at t in a week that starts on `firstWeekday` (1…7).
    Frame at(double t, int firstWeekday) const;
};

} // namespace halvenmoor
