#pragma once

#include <array>
#include <optional>

#include <QColor>
#include <QStringView>

#include "Halvenmoor/look/AppAppearance.h"

namespace halvenmoor {

// Reads "#RRGGBB" or "#RRGGBBAA" (the "#" optional) as an sRGB colour. The
// digits are scanned as one unsigned 64-bit hexadecimal number (either case,
// stopping at the first other character, 0 when there is none); exactly
// eight characters after the "#" are RRGGBBAA, any other length RRGGBB from
// the low 24 bits with full opacity.
QColor hexColor(QStringView text);

// A colour with a value for each appearance, read once from two hexadecimal
// texts when made.
class DynamicColor {
  public:
    DynamicColor(QStringView dark, QStringView light) : dark_(hexColor(dark)), light_(hexColor(light)) {}

    // The light value for the light look; the dark value for the dark look
    // and for a look that is neither (none).
    QColor resolved(std::optional<AppAppearance::Choice> appearance) const {
        return appearance == AppAppearance::Choice::light ? light_ : dark_;
    }
    QColor dark() const { return dark_; }
    QColor light() const { return light_; }

  private:
    QColor dark_;
    QColor light_;
};

DynamicColor dynamicColor(QStringView dark, QStringView light);

// The sixteen named colours of the app. Views name these and never write
// colour values.
enum class PaletteColor {
    sidebar,
    canvas,
    surface,
    raised,
    line,
    lineStrong,
    ink,
    inkMuted,
    inkFaint,
    accent,
    accentWash,
    success,
    danger,
    warning,
    warningWash,
    contrast,
};

inline constexpr std::size_t paletteColorCount = 16;

// The palette colour itself, made once on first use.
const DynamicColor& paletteColor(PaletteColor color);

// While it lives, the palette colours of this thread resolve against one
// appearance instead of the app's: for what is drawn on a ground that keeps
// one look whatever the app's. The innermost of nested ones wins.
class AppearanceOverride {
  public:
    explicit AppearanceOverride(AppAppearance::Choice appearance);
    ~AppearanceOverride();
    AppearanceOverride(const AppearanceOverride&) = delete;
    AppearanceOverride& operator=(const AppearanceOverride&) = delete;

  private:
    std::optional<AppAppearance::Choice> outer_;
};

// The colour for the appearance in force: an AppearanceOverride's, else the
// app's (AppAppearance::shared()).
QColor color(PaletteColor color);
// The same at an opacity; the neutral fills and lines use `contrast` at
// 0.035, 0.06, 0.07 or 0.16.
QColor color(PaletteColor color, qreal opacity);

// The colour `amount` of the way from `from` to `to` (held to 0…1), mixed
// with premultiplied alpha, so that a faint end lends its share of colour in
// proportion to its opacity: a change of colour drawn mid-way.
QColor blended(const QColor& from, const QColor& to, qreal amount);

} // namespace halvenmoor
