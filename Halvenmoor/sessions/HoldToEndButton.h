#pragma once

#include <functional>

#include "Halvenmoor/ui/HoldButton.h"

namespace halvenmoor {

// The running session's hold to end it: a 40-point bar that reads "Hold to
// end session" until it is held, and holds by the mouse or by Space or
// Return while it has the focus. Its colours follow the app's appearance.
class HoldToEndButton : public HoldButton {
    Q_OBJECT

  public:
    HoldToEndButton(double seconds, std::function<void()> action, QWidget* parent = nullptr);
};

} // namespace halvenmoor
