#pragma once

#include <QWidget>

namespace halvenmoor {

class SheetButton;
class TourModel;

// The settings group from which the tour can be taken again at any time:
// "See where everything is" and "Take the tour", which starts the tour from
// its first step. It changes nothing else.
class TourSettingsSection : public QWidget {
    Q_OBJECT

  public:
    explicit TourSettingsSection(TourModel& model, QWidget* parent = nullptr);

    SheetButton* takeButton() const { return take_; }

  private:
    SheetButton* take_;
};

} // namespace halvenmoor
