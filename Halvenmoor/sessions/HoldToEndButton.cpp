#include "Halvenmoor/sessions/HoldToEndButton.h"

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/ui/Drawing.h"

namespace halvenmoor {

namespace {

HoldLook holdToEndLook() {
    return HoldLook{.size = {320, 40},
                    .stretches = true,
                    .radius = 6,
                    .track = color(PaletteColor::surface),
                    .fill = color(PaletteColor::danger, 0.18),
                    .ink = color(PaletteColor::danger),
                    .border = color(PaletteColor::line),
                    .font = systemFont(14, QFont::DemiBold),
                    .idleKey = QStringLiteral("Hold to end session"),
                    .takesFocus = true};
}

} // namespace

HoldToEndButton::HoldToEndButton(double seconds, std::function<void()> action, QWidget* parent)
    : HoldButton(seconds, holdToEndLook(), std::move(action), parent) {
    followLookAndLanguage(this, [this] { setLook(holdToEndLook()); });
}

} // namespace halvenmoor
