#pragma once

#include "HalvenmoorCore/model/TourMotion.h"

namespace halvenmoor {

// The tour's picture of a session: the pointer picks "Firm" over "Gentle",
// and a timer ring fills and counts down from 25:00.
struct TourSessionScene {
    struct Frame {
        bool firm = false;    // the firm tier is chosen
        double remaining = 0; // seconds left of the session
        double fraction = 0;  // the ring's filled share (0…1)
        double firmScale = 1; // the "Firm" pill swells when clicked
        TourPointer pointer;  // at the "Firm" pill
        double opacity = 0;   // of the whole scene

        bool operator==(const Frame&) const = default;
    };

    static constexpr double period = 7.0;
    static constexpr double still = 4.6;
    static constexpr double length = 1500; // the session's 25 minutes
    static constexpr double speed = 70;    // seconds of session per second of scene
    // From the centre of the "Firm" pill.
    static constexpr TourOffset pointerFrom{60, 70};
    static constexpr TourOffset pointerAt{6, 4};

    double reach = 0.5; // the pointer arrives at "Firm"
    double pick = 1.4;  // and clicks it
    double begin = 2.0; // the session begins

    Frame at(double t) const;
};

} // namespace halvenmoor
