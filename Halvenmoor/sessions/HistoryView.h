#pragma once

#include <functional>

#include <QWidget>

#include "HalvenmoorCore/support/Calendar.h"
#include "HalvenmoorCore/support/Clock.h"

class QVBoxLayout;

namespace halvenmoor {

class ObservableHistoryStore;

// The Statistics section: the current streak, the time focused this week and
// every finished session, grouped by the day it started, newest first.
class HistoryView : public QWidget {
    Q_OBJECT

  public:
    HistoryView(ObservableHistoryStore& history, const Clock& clock, Calendar calendar,
                QWidget* parent = nullptr);

    void refresh();
    QString streakText() const { return streak_; }
    QString weekText() const { return week_; }

  private:
    ObservableHistoryStore& history_;
    const Clock& clock_;
    Calendar calendar_;
    QVBoxLayout* column_;
    QWidget* page_ = nullptr;
    QString streak_;
    QString week_;
};

} // namespace halvenmoor
