#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QTimer>

#include "HalvenmoorCore/support/Calendar.h"
#include "HalvenmoorCore/support/Clock.h"

class QWidget;

namespace halvenmoor {

// Figures counted by day and by week go stale when a day turns with nothing
// else changing. This calls `turned` each time the view is shown, and when a
// new day has begun while it is open (looked at hourly and at the day's end,
// so a clock set or a machine that slept is caught within the hour).
class DayTurns : public QObject {
  public:
    DayTurns(QWidget* view, const Clock& clock, Calendar calendar, std::function<void()> turned);

    // Calls `turned` when the day is another than at the last look.
    void check();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::optional<Date> today() const;
    void arm();

    const Clock& clock_;
    Calendar calendar_;
    std::function<void()> turned_;
    std::optional<Date> day_;
    QTimer timer_;
};

} // namespace halvenmoor
