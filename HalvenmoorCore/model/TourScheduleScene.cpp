#include "HalvenmoorCore/model/TourScheduleScene.h"

#include <algorithm>

#include "HalvenmoorCore/model/TourMotion.h"
#include "HalvenmoorCore/model/WeekFigures.h"

namespace halvenmoor {

bool TourScheduleScene::scheduled(int weekday, int hour) {
    return weekday >= 2 && weekday <= 6 && (hour == 9 || hour == 10);
}

TourScheduleScene::Frame TourScheduleScene::at(double t, int firstWeekday) const {
    t = clampedSceneTime(t);
    Frame frame;
    frame.columns = WeekFigures::weekdayOrder(firstWeekday);
    if (t >= clockFrom) {
        const std::int64_t steps = wholeNumberBelow((t - clockFrom) / 0.45);
        frame.clockHour = static_cast<int>(std::min<std::int64_t>(hours.front() + steps, 9));
    }
    int index = 0;
    for (std::size_t column = 0; column < 7; ++column) {
        const int weekday = frame.columns[column];
        bool any = false;
        for (std::size_t row = 0; row < hours.size(); ++row) {
            const int hour = hours[row];
            Cell& cell = frame.cells[row][column];
            const bool isScheduled = scheduled(weekday, hour);
            any = any || isScheduled;
            if (isScheduled) {
                cell.fill = easeOut((t - (fillFrom + 0.22 * index)) / 0.35);
            }
            cell.active = weekday == today && isScheduled && t >= started;
            if (weekday == today && frame.clockHour == hour && !cell.active) {
                cell.outline = 1.5;
            }
        }
        if (any) {
            ++index;
        }
    }
    const double pill = backOut((t - started) / 0.4);
    frame.pillScale = 0.85 + 0.15 * pill;
    frame.pillOpacity = clamp01(pill);
    frame.opacity = tourFade(t, period);
    return frame;
}

} // namespace halvenmoor
