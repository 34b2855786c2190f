#pragma once

#include <cstdint>

#include "HalvenmoorCore/model/TourMotion.h"

namespace halvenmoor {

// The tour's picture of connecting browsers: Safari is connected, a pointer
// connects Chrome, then a warning counts down to closing Firefox, which
// isn't connected.
struct TourBrowserScene {
    struct Frame {
        std::int64_t secondsLeft = 10; // in the warning, never below 1
        double warning = 0;            // how far the warning has come in (0…1)
        double chromeDot = 0;          // how far Chrome's dot has turned green (0…1)
        double chromeDotScale = 1;     // it swells while it turns
        double buttonScale = 1;        // the button dips when clicked
        double buttonOpacity = 1;      // and pales while asking
        bool asking = false;           // the button reads "Asking…"
        bool connected = false;        // the button has given way to "Connected"
        TourPointer pointer;
        double opacity = 0; // of the whole scene

        bool operator==(const Frame&) const = default;
    };

    static constexpr double period = 7.0;
    static constexpr double still = 4.4;
    // From the centre of Chrome's button.
    static constexpr TourOffset pointerFrom{60, 60};
    static constexpr TourOffset pointerAt{8, 4};

    double reach = 0.5;     // the pointer arrives at Chrome's button
    double press = 1.4;     // and clicks it
    double connected = 2.3; // Chrome is connected
    double closing = 3.2;   // the warning for Firefox comes up

    Frame at(double t) const;
};

// The scale of a browser's status dot that has turned `progress` of the way
// to green: it swells to 1.5 half-way.
double dotSwell(double progress);

} // namespace halvenmoor
