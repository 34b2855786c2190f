#include <gtest/gtest.h>

#include "Halvenmoor/look/AppAppearance.h"
#include "Halvenmoor/look/Palette.h"
#include "tests/support/AppScopes.h"

namespace halvenmoor {
namespace {

TEST(HexColorTest, ReadsSixAndEightDigitTexts) {
    struct Case {
        const char16_t* text;
        int red, green, blue, alpha;
    };
    const std::vector<Case> cases{
        {u"#E8551C", 232, 85, 28, 255},
        {u"E8551C", 232, 85, 28, 255},
        {u"#e8551c", 232, 85, 28, 255},
        {u"#E8551C24", 232, 85, 28, 36},
        {u"#FFF", 0, 15, 255, 255},           // three digits: RRGGBB of 0xFFF
        {u"#1234567", 0x23, 0x45, 0x67, 255}, // seven: the low 24 bits
        {u"#12G456", 0, 0, 0x12, 255},        // scanning stops at "G"
        {u"#zzzzzz", 0, 0, 0, 255},           // nothing scanned: opaque black
        {u"#zzzzzzzz", 0, 0, 0, 0},           // eight characters: transparent black
        {u"", 0, 0, 0, 255},
        {u"#", 0, 0, 0, 255},
        {u"#FFFFFFFFFFFFFFFFFF", 255, 255, 255, 255}, // too long to hold: the largest value
    };
    for (const Case& c : cases) {
        const QColor color = hexColor(QStringView(c.text));
        EXPECT_EQ(color.red(), c.red) << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(color.green(), c.green) << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(color.blue(), c.blue) << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(color.alpha(), c.alpha) << QString::fromUtf16(c.text).toStdString();
    }
}

TEST(PaletteTest, ColoursResolveByAppearance) {
    const DynamicColor& accent = paletteColor(PaletteColor::accent);
    EXPECT_EQ(accent.resolved(AppAppearance::Choice::dark), QColor(0xE8, 0x55, 0x1C));
    EXPECT_EQ(accent.resolved(AppAppearance::Choice::light), QColor(0xC8, 0x38, 0x1C));
    EXPECT_EQ(accent.resolved(std::nullopt), QColor(0xE8, 0x55, 0x1C));
    // The caution wash keeps its dark hue in the light look, only more opaque.
    const DynamicColor& wash = paletteColor(PaletteColor::warningWash);
    EXPECT_EQ(wash.light().rgb(), wash.dark().rgb());
    EXPECT_EQ(wash.dark().alpha(), 0x24);
    EXPECT_EQ(wash.light().alpha(), 0x2E);
    {
        testing::AppearanceScope light(AppAppearance::Choice::light);
        EXPECT_EQ(color(PaletteColor::canvas), QColor(0xF6, 0xF6, 0xF4));
        EXPECT_NEAR(color(PaletteColor::contrast, 0.06).alphaF(), 0.06, 0.005);
    }
    EXPECT_EQ(color(PaletteColor::canvas), QColor(0x0A, 0x09, 0x08));
}

// A blend between two colours: the ends themselves, and mid-way a faint end
// lends colour only as much as it shows; a spring's overshoot stays at the end.
TEST(PaletteTest, BlendsMixWhatEachEndShows) {
    const QColor red(255, 0, 0);
    const QColor blue(0, 0, 255);
    EXPECT_EQ(blended(red, blue, 0).rgba(), red.rgba());
    EXPECT_EQ(blended(red, blue, 1).rgba(), blue.rgba());
    EXPECT_EQ(blended(red, blue, 1.08).rgba(), blue.rgba());
    EXPECT_EQ(blended(red, blue, -0.1).rgba(), red.rgba());
    const QColor half = blended(red, blue, 0.5);
    EXPECT_NEAR(half.redF(), 0.5, 0.01);
    EXPECT_NEAR(half.blueF(), 0.5, 0.01);
    // From clear white to the accent: no white haze on the way.
    const QColor accent(0xE8, 0x55, 0x1C);
    const QColor fromClear = blended(QColor(255, 255, 255, 0), accent, 0.5);
    EXPECT_EQ(fromClear.rgb(), accent.rgb());
    EXPECT_NEAR(fromClear.alphaF(), 0.5, 0.01);
    EXPECT_EQ(blended(QColor(0, 0, 0, 0), QColor(255, 255, 255, 0), 0.5).alpha(), 0);
}

TEST(AppAppearanceTest, OnlyExactlyLightStartsLight) {
    const std::vector<std::pair<std::optional<QString>, AppAppearance::Choice>> cases{
        {QStringLiteral("light"), AppAppearance::Choice::light},
        {QStringLiteral("Light"), AppAppearance::Choice::dark},
        {QStringLiteral("dark"), AppAppearance::Choice::dark},
        {QString(), AppAppearance::Choice::dark},
        {std::nullopt, AppAppearance::Choice::dark}};
    for (const auto& [stored, expected] : cases) {
        testing::ScratchDefaults defaults;
        if (stored) {
            defaults->setValue(QStringLiteral("appAppearance"), *stored);
        }
        EXPECT_EQ(AppAppearance(*defaults).current(), expected)
            << stored.value_or(QStringLiteral("(none)")).toStdString();
    }
}

TEST(AppAppearanceTest, SettingWritesEveryTimeButSignalsOnlyAChange) {
    testing::ScratchDefaults defaults;
    AppAppearance appearance(*defaults);
    int changes = 0;
    QObject::connect(&appearance, &AppAppearance::currentChanged, [&] { ++changes; });
    appearance.setCurrent(AppAppearance::Choice::dark);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(defaults->value(QStringLiteral("appAppearance")).toString(), QStringLiteral("dark"));
    appearance.setCurrent(AppAppearance::Choice::light);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(defaults->value(QStringLiteral("appAppearance")).toString(), QStringLiteral("light"));
}

} // namespace
} // namespace halvenmoor
