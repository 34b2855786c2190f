#pragma once

#include <functional>

#include <QString>

class QLabel;
class QWidget;

namespace halvenmoor {

// A value and a stepper of two arrows beside it; each arrow asks `step` for
// the value one further (+1 up, -1 down), and `step` keeps it in its range.
// `name` names both arrows for accessibility.
QWidget* newStepper(QLabel* value, const QString& name, std::function<void(int)> step, QWidget* parent);

} // namespace halvenmoor
