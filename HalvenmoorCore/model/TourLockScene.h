#pragma once

#include "HalvenmoorCore/model/TourMotion.h"

namespace halvenmoor {

// The tour's picture of a lock: a lock falls onto a block's switch and snaps
// in, the pointer tries to switch the block off and the switch refuses while
// the row shakes, then a new website is added to the still-locked block.
struct TourLockScene {
    struct Frame {
        bool locked = false;
        double shake = 0;    // points the row is moved rightwards
        double switchOn = 1; // the switch's position: it dips, never to off
        TourPointer pointer;
        double badgeShift = -50; // points the lock badge stands above the switch's centre (negative upwards)
        double badgeScale = 1;
        double badgeOpacity = 0;
        double chipScale = 0.8; // the added website
        double chipOpacity = 0;
        double opacity = 0; // of the whole scene

        bool operator==(const Frame&) const = default;
    };

    static constexpr double period = 7.0;
    static constexpr double still = 5.0;
    // From the centre of the switch.
    static constexpr TourOffset pointerFrom{70, 70};
    static constexpr TourOffset pointerAt{4, 2};
    // Sample sites, shown as they are in every language: the block's two
    // websites and the one that gets added.
    static constexpr const char* socialSite = "instagram.com";
    static constexpr const char* videoSite = "youtube.com";
    static constexpr const char* forumSite = "reddit.com";

    double drop = 0.6;    // the lock starts to fall
    double snapped = 1.0; // it lands; from here the block is locked
    double reach = 1.7;   // the pointer arrives at the switch
    double press = 2.5;   // and presses it
    double add = 3.9;     // the new website is added

    Frame at(double t) const;
};

} // namespace halvenmoor
