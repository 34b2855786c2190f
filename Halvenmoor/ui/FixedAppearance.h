#pragma once

#include <optional>

#include "Halvenmoor/look/AppAppearance.h"

class QWidget;

namespace halvenmoor {

// Draws `root` and every widget in it, those added later too, in one
// appearance whatever the app's: each of their paints runs under that
// appearance (AppearanceOverride). None: they follow the app's again. For a
// part of a window that stands on a ground of one look.
void setFixedAppearance(QWidget& root, std::optional<AppAppearance::Choice> appearance);

} // namespace halvenmoor
