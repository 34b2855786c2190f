#pragma once

#include <optional>
#include <string>

namespace halvenmoor {

// The tour's picture of a block at work: a site is typed into a browser, the
// page starts to load and the block page drops in; then a dock's game app
// bounces, opens and is closed at once, with a notice that says so.

// The browser of the scene.
struct TourBrowser {
    struct Frame {
        std::string typed;    // the address typed so far
        double caret = 0;     // 1 while the caret shows (it blinks), else 0
        bool outline = false; // the address field is outlined while typing
        bool entered = false; // the address was entered: a lock replaces the magnifier
        double loading = 0;   // the loading bar's share of the width
        bool loadingShown = false;
        double feed = 0; // the site's posts
        bool blockPage = false;
        double pageOpacity = 0;
        double pageShift = 0; // points, negative upwards: the page drops in
        double logoScale = 0.8;

        bool operator==(const Frame&) const = default;
    };

    std::string site;
    double typeFrom = 0; // typing begins
    double enter = 0;    // the address is entered and the page starts to load
    double blocked = 0;  // the block page comes in

    Frame at(double t) const;
};

// The dock and the app of the scene.
struct TourAppClose {
    struct Frame {
        double windowScale = 0.3; // about the window's bottom edge
        double windowOpacity = 0;
        double noticeScale = 0.85;
        double noticeOpacity = 0;
        double noticeShift = -8; // points; it slides down into place
        bool running = false;    // the app's running dot
        double iconRise = 0;     // points the app's tile has hopped up

        bool operator==(const Frame&) const = default;
    };

    double bounce = 0.4; // the tile starts to bounce
    double open = 1.15;  // the window opens
    double close = 1.95; // the window is closed

    Frame at(double u) const;
};

struct TourBlockScene {
    struct Frame {
        double opacity = 0; // of the whole scene
        double browserOpacity = 0;
        double browserScale = 1;
        std::optional<TourBrowser::Frame> browser; // none once faded out
        double appOpacity = 0;
        std::optional<TourAppClose::Frame> app; // none before it fades in

        bool operator==(const Frame&) const = default;
    };

    static constexpr double period = 8.6;
    // When the app's part begins, in scene time.
    static constexpr double appFrom = 4.8;
    // A sample social site, shown as it is in every language.
    static constexpr const char* site = "instagram.com";

    // The browser's times: typing from 0.5 s, entered 0.25 s after the last
    // keystroke, blocked 0.75 s later.
    static TourBrowser browser();
    static TourAppClose appClose() { return {}; }
    // The frame under reduced motion: the block page settled.
    static double still();

    static Frame at(double t);
};

} // namespace halvenmoor
