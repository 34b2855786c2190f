#include "Halvenmoor/look/Palette.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "HalvenmoorCore/support/Text.h"

namespace halvenmoor {

namespace {

// A scanner's reading of a hexadecimal number: white space skipped, an
// optional "0x", digits until the first other character; too many digits
// give the largest value.
std::uint64_t scanHex(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace()) {
        ++i;
    }
    if (i + 2 < text.size() && text[i] == QLatin1Char('0') &&
        (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X')) &&
        hexDigitValue(text[i + 2].toLatin1()) >= 0) {
        i += 2;
    }
    std::uint64_t value = 0;
    bool overflow = false;
    for (; i < text.size(); ++i) {
        const int digit = hexDigitValue(text[i].toLatin1());
        if (digit < 0) {
            break;
        }
        if (value > (std::numeric_limits<std::uint64_t>::max() >> 4)) {
            overflow = true;
        }
        value = (value << 4) | static_cast<std::uint64_t>(digit);
    }
    return overflow ? std::numeric_limits<std::uint64_t>::max() : value;
}

} // namespace

QColor hexColor(QStringView text) {
    if (text.startsWith(QLatin1Char('#'))) {
        text = text.mid(1);
    }
    const std::uint64_t value = scanHex(text);
    auto component = [&](int shift) { return static_cast<int>((value >> shift) & 0xFF); };
    if (text.size() == 8) {
        return QColor(component(24), component(16), component(8), component(0));
    }
    return QColor(component(16), component(8), component(0), 255);
}

DynamicColor dynamicColor(QStringView dark, QStringView light) {
    return DynamicColor(dark, light);
}

const DynamicColor& paletteColor(PaletteColor color) {
    static const std::array<DynamicColor, paletteColorCount> palette{
        dynamicColor(u"#050504", u"#F1F1EE"),     // sidebar
        dynamicColor(u"#0A0908", u"#F6F6F4"),     // canvas
        dynamicColor(u"#141210", u"#FCFCFB"),     // surface
        dynamicColor(u"#1A1715", u"#FFFFFF"),     // raised
        dynamicColor(u"#2A2724", u"#E6E6E2"),     // line
        dynamicColor(u"#4A453F", u"#C9C9C4"),     // lineStrong
        dynamicColor(u"#FAF6F1", u"#141413"),     // ink
        dynamicColor(u"#9A948D", u"#6E6E69"),     // inkMuted
        dynamicColor(u"#77716A", u"#9A9A95"),     // inkFaint
        dynamicColor(u"#E8551C", u"#C8381C"),     // accent
        dynamicColor(u"#E8551C24", u"#C8381C14"), // accentWash
        dynamicColor(u"#34C77B", u"#1E8E4E"),     // success
        dynamicColor(u"#E25C5C", u"#C62828"),     // danger
        dynamicColor(u"#E0A236", u"#A35F00"),     // warning
        dynamicColor(u"#E0A23624", u"#E0A2362E"), // warningWash
        dynamicColor(u"#FFFFFF", u"#1A1A19"),     // contrast
    };
    return palette[static_cast<std::size_t>(color)];
}

namespace {

thread_local std::optional<AppAppearance::Choice> overriddenAppearance;

} // namespace

AppearanceOverride::AppearanceOverride(AppAppearance::Choice appearance)
    : outer_(std::exchange(overriddenAppearance, appearance)) {}

AppearanceOverride::~AppearanceOverride() {
    overriddenAppearance = outer_;
}

QColor color(PaletteColor name) {
    return paletteColor(name).resolved(overriddenAppearance ? *overriddenAppearance
                                                            : AppAppearance::shared().current());
}

QColor color(PaletteColor name, qreal opacity) {
    QColor resolved = color(name);
    resolved.setAlphaF(resolved.alphaF() * opacity);
    return resolved;
}

QColor blended(const QColor& from, const QColor& to, qreal amount) {
    const qreal share = std::clamp(amount, 0.0, 1.0);
    const auto mix = [share](qreal a, qreal b) { return a + (b - a) * share; };
    const qreal alpha = mix(from.alphaF(), to.alphaF());
    if (alpha <= 0) {
        return QColor::fromRgbF(0, 0, 0, 0);
    }
    const auto channel = [&](qreal a, qreal b) {
        return static_cast<float>(std::clamp(mix(a * from.alphaF(), b * to.alphaF()) / alpha, 0.0, 1.0));
    };
    return QColor::fromRgbF(channel(from.redF(), to.redF()), channel(from.greenF(), to.greenF()),
                            channel(from.blueF(), to.blueF()), static_cast<float>(alpha));
}

} // namespace halvenmoor
