#pragma once

#include <array>
#include <functional>

#include <QWidget>

#include "HalvenmoorCore/support/Calendar.h"
#include "HalvenmoorCore/support/Clock.h"
#include "HalvenmoorCore/support/Date.h"

class QVBoxLayout;

namespace halvenmoor {

class ObservableHistoryStore;

// The seven bars of a week's focused seconds, the first largest one at full
// strength, with the weekday letters under them.
class WeekBars : public QWidget {
    Q_OBJECT

  public:
    WeekBars(std::array<double, 7> seconds, std::array<QString, 7> labels, QWidget* parent = nullptr);
    const std::array<double, 7>& seconds() const { return seconds_; }
    QSize sizeHint() const override { return {250, 52 + 5 + 14}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::array<double, 7> seconds_;
    std::array<QString, 7> labels_;
};

// The "This week" card of the home screen: this week's focused time against
// last week's, a bar a day, the sessions kept and the current streak.
class InsightsCard : public QWidget {
    Q_OBJECT

  public:
    // `now` is the moment of the app's last look at the daemon; the streak
    // counts to the clock's present.
    InsightsCard(ObservableHistoryStore& history, std::function<Date()> now, const Clock& clock,
                 Calendar calendar, QWidget* parent = nullptr);

    void refresh();
    QString totalText() const { return total_; }
    QString comparisonText() const { return comparison_; }
    QString keptText() const { return kept_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    ObservableHistoryStore& history_;
    std::function<Date()> now_;
    const Clock& clock_;
    Calendar calendar_;
    QVBoxLayout* column_;
    QWidget* page_ = nullptr;
    QString total_;
    QString comparison_;
    QString kept_;
};

} // namespace halvenmoor
