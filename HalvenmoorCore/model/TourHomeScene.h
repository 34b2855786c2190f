#pragma once

namespace halvenmoor {

// The tour's picture of Home: a status that turns from idle to focus while
// its shield lights up and swells once, and two pre-made blocks that rise
// into place as blocked at all times.
struct TourHomeScene {
    struct Frame {
        double focus = 0;    // 0 idle, 1 focus active
        double swell = 1;    // the shield's scale
        double noSocial = 0; // how far the "No Social" row has come in (0…1)
        double deepWork = 0; // the same for "Deep Work"
        double opacity = 0;  // of the whole scene

        bool operator==(const Frame&) const = default;
    };

    static constexpr double period = 6.0;
    static constexpr double still = 4.5;

    static Frame at(double t);
};

} // namespace halvenmoor
