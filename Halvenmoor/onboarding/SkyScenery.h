#pragma once

#include <cstdint>
#include <vector>

#include <QColor>
#include <QPointF>
#include <QSizeF>

namespace halvenmoor {

// The pseudo-random sequence the onboarding's painted sky is drawn from: a
// 64-bit linear congruential generator. Each layer of the sky starts its own
// sequence from a fixed seed, so the sky looks the same every time.
class SkyRandom {
  public:
    explicit SkyRandom(std::uint64_t seed) : state_(seed) {}

    // One step: state × 6364136223846793005 + 1442695040888963407 (mod 2⁶⁴);
    // then the state's bits from the 33rd on, modulo one million, as a
    // fraction with six decimals in [0, 1).
    double next();

    std::uint64_t state() const { return state_; }

  private:
    std::uint64_t state_;
};

// The shapes of the painted sky for one size: soft clouds, faint streaks,
// and blades rising from a warm band along the bottom. Positions and cloud
// sizes follow the size; streak and blade lengths and line widths stay in
// points, and the number of blades follows the width (never fewer than 400).
struct SkyScenery {
    struct Cloud {
        QPointF centre;
        QSizeF size;
        QColor colour;
    };
    struct Streak {
        QPointF from;
        QPointF to;
        QColor colour;
        double width = 0;
    };
    struct Blade {
        QPointF base;
        QPointF control; // of the quadratic curve to the tip
        QPointF tip;
        QColor colour;
        double width = 0;
    };

    static constexpr std::uint64_t cloudSeed = 7;
    static constexpr std::uint64_t streakSeed = 99;
    static constexpr std::uint64_t groundSeed = 3;
    // The layers' blur radii.
    static constexpr double cloudBlur = 38;
    static constexpr double streakBlur = 3;
    static constexpr double groundBlur = 0.8;

    std::vector<Cloud> clouds;
    std::vector<Streak> streaks;
    double groundTop = 0; // the band begins 18 points above it
    std::vector<Blade> blades;

    static SkyScenery make(QSizeF size);
};

} // namespace halvenmoor
