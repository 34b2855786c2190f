#pragma once

#include <QAbstractButton>
#include <QString>

#include "Halvenmoor/look/Palette.h"

namespace halvenmoor {

// One weekday to pick: its symbol in a 27-point circle, white on the accent
// colour while chosen, muted on `unchosenFill` at 0.06 while not. `name` is
// what assistive technology reads.
class DayChip : public QAbstractButton {
  public:
    DayChip(const QString& symbol, const QString& name, PaletteColor unchosenFill, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    PaletteColor unchosenFill_;
};

} // namespace halvenmoor
