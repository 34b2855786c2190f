#pragma once

#include <map>
#include <optional>
#include <set>
#include <vector>

#include "HalvenmoorCore/model/Place.h"
#include "HalvenmoorCore/support/Date.h"
#include "HalvenmoorCore/support/Uuid.h"

namespace halvenmoor {

// Where the computer is relative to the saved places, built from location fixes.
// A place counts as entered at the first fix inside its radius, and as left
// only after fixes have kept showing it outside for leaveDelay. Never stored.
struct PlacePresence {
    // The places the computer is inside; none until the first usable fix.
    std::optional<std::set<Uuid>> inside;
    // For a place still counted as inside: when the current run of fixes
    // outside it began.
    std::map<Uuid, Date> leavingSince;
    // The saved places can't be read (set by the places store).
    bool placesUnreadable = false;
    // The places that exist; none when not known (set by the places store).
    std::optional<std::set<Uuid>> known;

    static constexpr double leaveDelay = 120;         // seconds
    static constexpr double maxUncertainty = 500;     // metres
    static constexpr double earthDiameter = 12742000; // metres

    // Great-circle distance in metres from a point to a place.
    static double distance(double latitude, double longitude, const Place& place);

    // Takes one location fix. A fix whose uncertainty lies outside
    // 0...maxUncertainty (or isn't a number) changes nothing.
    void update(double latitude, double longitude, double uncertainty, const std::vector<Place>& places,
                Date now);

    // Whether a place rule with this mode and these places is in force now.
    bool applies(PlaceMode mode, const std::set<Uuid>& places) const;
};

} // namespace halvenmoor
