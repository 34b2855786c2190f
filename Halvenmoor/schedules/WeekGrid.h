#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QWidget>

#include "Halvenmoor/ui/DrawnText.h"
#include "HalvenmoorCore/model/Schedule.h"
#include "HalvenmoorCore/model/Weekday.h"

namespace halvenmoor {

// A week calendar: an hour column, then one column per day with its 24 hour
// cells, and every schedule drawn as a block in the columns of its weekdays
// (a window past midnight is drawn whole, below the day's last row). A click
// on an empty hour asks for a new schedule there; a click on a block selects
// its schedule (the topmost one where blocks overlap). A block shows its
// block's name and tier where they fit, the name ending in an ellipsis when
// the column is narrow; hovering a block tells both whole.
class WeekGrid : public QWidget, public DrawsText {
    Q_OBJECT

  public:
    static constexpr int headerHeight = 20;
    static constexpr int hourColumnWidth = 44;

    WeekGrid(std::function<QString(const Uuid&)> blockName, std::vector<Weekday> days, qreal rowH = 24,
             QWidget* parent = nullptr);

    void setSchedules(std::vector<Schedule> schedules);
    const std::vector<Schedule>& schedules() const { return schedules_; }

    // Where a schedule's block lies in a day's column; none when the
    // schedule isn't on that day.
    std::optional<QRectF> blockRect(const Schedule& schedule, Weekday day) const;
    // The day and hour of the cell under a point, when it is a cell.
    std::optional<std::pair<Weekday, int>> cellAt(QPointF point) const;
    // The topmost schedule whose block is under a point.
    std::optional<Schedule> scheduleAt(QPointF point) const;

    std::function<void(Weekday, int hour)> onCreate;
    std::function<void(const Schedule&)> onSelect;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    std::vector<DrawnText> drawnTexts() const override;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QRectF column(int index) const;
    int contentHeight() const;
    // The hour of each row and the day of each column.
    std::vector<DrawnText> frameTexts() const;
    // The texts inside a schedule's block on a day: its name, then its tier
    // below it when that fits too.
    std::vector<DrawnText> blockTexts(const Schedule& schedule, const QRectF& block) const;

    std::function<QString(const Uuid&)> blockName_;
    std::vector<Weekday> days_;
    qreal rowH_;
    std::vector<Schedule> schedules_;
};

} // namespace halvenmoor
