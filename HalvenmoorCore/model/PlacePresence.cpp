/*
 * Tracks which saved places the computer is in and decides from that whether a place rule holds.
 * update() takes location fixes one by one, measures each place with distance() and rewrites
 * inside, using leavingSince to delay departures. applies() only reads that state, together with
 * known and placesUnreadable, which are set from elsewhere.
 */
#include "HalvenmoorCore/model/PlacePresence.h"

#include <algorithm>
#include <cmath>

namespace halvenmoor {

namespace {

constexpr double radiansPerDegree = 0.017453292519943295;

bool listsPlace(const std::vector<Place>& places, const Uuid& id) {
    return std::any_of(places.begin(), places.end(), [&](const Place& place) { return place.id == id; });
}

} // namespace

// Uses the haversine formula, where asin() times the diameter gives the arc length. A latitude
// difference of 0.001 degrees gives about 111 metres. Rounding can push the root just above 1,
// where asin() would return NaN, hence the min().
double PlacePresence::distance(double latitude, double longitude, const Place& place) {
    const double s1 = std::pow(std::sin((latitude - place.latitude) * radiansPerDegree * 0.5), 2);
    const double c = std::cos(place.latitude * radiansPerDegree) * std::cos(latitude * radiansPerDegree);
    const double s2 = std::pow(std::sin((longitude - place.longitude) * radiansPerDegree * 0.5), 2);
    const double a = s2 * c + s1;
    return std::asin(std::min(std::sqrt(a), 1.0)) * earthDiameter;
}

void PlacePresence::update(double latitude, double longitude, double uncertainty,
                           const std::vector<Place>& places, Date now) {
    // The negated test also turns away NaN.
    if (!(uncertainty >= 0 && uncertainty <= maxUncertainty)) {
        return;
    }
    // A fix without a usable position says nothing about any place; taking it
    // would mark every place as left at once.
    if (!std::isfinite(latitude) || !std::isfinite(longitude)) {
        return;
    }
    const bool wasKnown = inside.has_value();
    std::set<Uuid> working;
    // Carries over only places that are still listed, so a deleted one stops counting as inside at
    // the next usable fix.
    if (inside) {
        for (const auto& id : *inside) {
            if (listsPlace(places, id)) {
                working.insert(id);
            }
        }
    }
    for (const auto& place : places) {
        const double meters = distance(latitude, longitude, place);
        if (meters <= place.radius) {
            working.insert(place.id);
            leavingSince.erase(place.id);
        } else if (wasKnown && working.contains(place.id)) {
            // With radius 100 and uncertainty 30, a fix at 120 metres ends the run, while one at
            // 140 starts or continues it. If fixes stay beyond 130, the place is dropped at the
            // first one 120 seconds or more after the start.
            if (meters > place.radius + uncertainty) {
                // The clock starts at the first fix of the run and is kept after that.
                const auto entry = leavingSince.try_emplace(place.id, now).first;
                if (now - entry->second >= leaveDelay) {
                    working.erase(place.id);
                    leavingSince.erase(entry);
                }
            } else {
                // Within the fix's uncertainty: it may well still be inside.
                leavingSince.erase(place.id);
            }
        } else {
            leavingSince.erase(place.id);
        }
    }
    inside = std::move(working);
}

bool PlacePresence::applies(PlaceMode mode, const std::set<Uuid>& places) const {
    if (places.empty()) {
        return true;
    }
    if (placesUnreadable) {
        return false;
    }
    std::vector<Uuid> remaining;
    for (const auto& id : places) {
        if (!known || known->contains(id)) {
            remaining.push_back(id);
        }
    }
    // Every place of the rule is gone. Without this check an "except" rule would be in force
    // everywhere, since the computer can't be at any of them.
    if (remaining.empty()) {
        return false;
    }
    // Until the first usable fix the position is unknown, and the rule is in force in either mode.
    if (!inside) {
        return true;
    }
    const bool atOne =
        std::any_of(remaining.begin(), remaining.end(), [&](const Uuid& id) { return inside->contains(id); });
    return mode == PlaceMode::only ? atOne : !atOne;
}

} // namespace halvenmoor
