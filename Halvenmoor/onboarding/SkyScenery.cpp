#include "Halvenmoor/onboarding/SkyScenery.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace halvenmoor {

double SkyRandom::next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>((state_ >> 33) % 1000000) / 1000000.0;
}

SkyScenery SkyScenery::make(QSizeF size) {
    const double w = size.width();
    const double h = size.height();
    SkyScenery sky;

    SkyRandom clouds(cloudSeed);
    for (int i = 0; i < 34; ++i) {
        const double d1 = clouds.next(), d2 = clouds.next(), d3 = clouds.next(), d4 = clouds.next(),
                     d5 = clouds.next();
        const double band = i < 14 ? 0.3 : 0.56;
        const QPointF centre(d1 * w, (band + (d2 - 0.5) * 0.3) * h);
        const double width = (0.1 + 0.16 * d3) * w;
        const QSizeF extent(width, width * (0.35 + 0.3 * d4));
        const QColor colour = centre.y() > h / 2 ? QColor::fromRgb(255, 233, 210) : QColor(Qt::white);
        QColor shown = colour;
        shown.setAlphaF(static_cast<float>(centre.y() > h / 2 ? 0.55 + 0.3 * d5 : 0.35 + 0.35 * d5));
        sky.clouds.push_back({centre, extent, shown});
    }

    SkyRandom streaks(streakSeed);
    for (int i = 0; i < 900; ++i) {
        const double d1 = streaks.next(), d2 = streaks.next(), d3 = streaks.next(), d4 = streaks.next(),
                     d5 = streaks.next(), d6 = streaks.next();
        const QPointF from(d1 * w, d2 * 0.85 * h);
        QColor colour(Qt::white);
        colour.setAlphaF(static_cast<float>(0.05 + 0.06 * d5));
        sky.streaks.push_back({from, from + QPointF(20 + 60 * d3, (d4 - 0.5) * 8), colour, 3 + 5 * d6});
    }

    static const std::array<QColor, 5> bladeColours{QColor(0xE8, 0x55, 0x1C), QColor(0xD9, 0x48, 0x1A),
                                                    QColor(0xF0, 0x7A, 0x3A), QColor(0xB8, 0x40, 0x1A),
                                                    QColor(0xF4, 0xA1, 0x5E)};
    SkyRandom ground(groundSeed);
    const double top = 0.92 * h;
    sky.groundTop = top;
    const auto count = static_cast<std::size_t>(std::floor(std::max(1.6 * w, 400.0)));
    sky.blades.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::array<double, 9> d{};
        for (double& draw : d) {
            draw = ground.next();
        }
        const QPointF base(d[0] * w, top + d[3] * (h - top));
        const double length = 8 + 34 * d[1] * (d[2] < 0.08 ? 2.2 : 1);
        QColor colour =
            bladeColours[std::min<std::size_t>(4, static_cast<std::size_t>(std::floor(5 * d[6])))];
        colour.setAlphaF(static_cast<float>(0.55 + 0.4 * d[7]));
        sky.blades.push_back({base, QPointF(base.x() + (d[5] - 0.5) * 10, base.y() - length / 2),
                              QPointF(base.x() + (d[4] - 0.5) * 14, base.y() - length), colour,
                              1.2 + 1.8 * d[8]});
    }
    return sky;
}

} // namespace halvenmoor
