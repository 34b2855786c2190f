#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "HalvenmoorCore/model/OnboardingPull.h"
#include "HalvenmoorCore/support/Timeline.h"

namespace halvenmoor {

// The onboarding's short film of the user's plan at work, as data and
// arithmetic only: a drawn laptop fades in and opens, the desktop and the
// app come up, a browser opens, a pointer clicks into a field and types, and
// the block stops the page. A user whom adult sites pull sees a blocked
// search first; then the host of a sample site of their first pull is typed
// and blocked (a sample social site when no pull has one and no search was
// shown). Times are seconds from the start of the film.
struct OnboardingDemoScript {
    // A point of the laptop's screen in unit coordinates: x from the left
    // edge, y down from the top edge.
    struct Point {
        double x = 0;
        double y = 0;

        bool operator==(const Point&) const = default;
    };

    // One frame of the film.
    struct State {
        // Which block the screen shows.
        enum class Block { search, site };

        double appear = 0;           // the whole laptop's opacity, 0…1
        double lid = 102;            // degrees the lid still is from open: 102 closed, 0 open
        double light = 0;            // how lit the screen is, 0…1
        double scale = 0.62;         // 0.62 at the start, 1 pushed in, 0.9 settled at the end
        double elevation = 12;       // degrees the viewer looks from above the laptop
        double desktop = 0;          // the desktop's fade-in, 0…1
        double home = 0;             // the app window's entrance, 0…1
        double rows = 0;             // how many of the app's rows have come in (not capped)
        double browser = 0;          // the browser window's entrance, 0…1
        std::string query;           // the text in the search field
        std::string address;         // the text in the address bar
        double loading = 0;          // the page-loading bar's progress; 0 hides it
        double caption = 0;          // the caption's opacity under the film
        std::optional<Point> cursor; // the pointer's tip; none hides it
        double click = 0;            // the click ring's progress; 0 hides it
        bool caret = false;          // the text caret shows
        std::optional<Block> block;
        double blockAge = 0; // seconds since the block came up; 0 while none
        bool ended = false;

        bool operator==(const State&) const = default;
    };

    bool searches = false;                        // a blocked search plays first
    std::optional<std::string> site;              // the host typed into the address bar
    double open = 0.6;                            // the lid starts to open
    double opened = 2.4;                          // the lid is open; the push-in starts
    double pushed = 3.4;                          // the push-in ends
    double browser = 5.2;                         // the browser starts to open
    double toField = 5.8;                         // the pointer sets off for the first field
    std::array<double, 3> typed{6.55, 6.85, 7.1}; // each letter of the search shows up
    double searched = 7.5;                        // the search is sent

    static constexpr TimingCurve lidCurve{0.45, 0, 0.15, 1};
    static constexpr TimingCurve pushCurve{0.65, 0, 0.35, 1};
    static constexpr TimingCurve settleCurve{0.22, 1, 0.36, 1};
    static constexpr TimingCurve pointerCurve{0.4, 0, 0.2, 1};

    // The film for the plan's pulls: `activePulls` in the pulls' order,
    // without those left out of the plan; `firstDemoPull` the first of them
    // with a sample address.
    static OnboardingDemoScript make(const std::vector<OnboardingPull>& activePulls,
                                     std::optional<OnboardingPull> firstDemoPull);

    // The pointer sets off for the address bar (after the search, if any).
    double typingBase() const;
    // The address starts to be typed.
    double typingStart() const;
    // The last character of the site is typed (typingStart without a site).
    double typingDone() const;
    // The laptop starts to settle back; the film has ended one second later.
    double end() const;

    // The frame at `time`; any time is valid: before 0 it is the first
    // frame, far past the end (and at infinity) the last.
    State state(double time) const;

    bool operator==(const OnboardingDemoScript&) const = default;
};

} // namespace halvenmoor
