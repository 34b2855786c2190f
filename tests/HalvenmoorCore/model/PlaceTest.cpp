/*
 * Checks the JSON form of places and their modes, and the rules that turn position fixes into a
 * verdict on whether a place condition holds. Fixes go into `update`, which keeps the set of
 * places the computer is inside and the start of each leaving run between calls, so the order of
 * the fixes matters. `applies` reads that state together with a mode and a list of places. Most
 * distances are laid out northwards from a place at latitude and longitude 0, so that metres and
 * radius can be compared directly.
 */
#include "HalvenmoorCore/model/Place.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "HalvenmoorCore/model/PlacePresence.h"
#include "LockTestSupport.h"

namespace halvenmoor {
namespace {

using testing::readAs;
using testing::uuid;
using testing::writeSorted;

const Uuid idA = uuid("00000000-0000-4000-8000-00000000000A");
const Uuid idB = uuid("00000000-0000-4000-8000-00000000000B");
const Date t0 = Date{700000000};

// A latitude `meters` north of the equator: along a meridian the distance is
// half the angle (in radians) times the diameter.
double north(double meters) {
    // An arc of `meters` spans 2 * meters / diameter radians. Dividing by the radians in one
    // degree gives the degrees that `distance` takes.
    return 2 * meters / (PlacePresence::earthDiameter * 0.017453292519943295);
}

Place placeAtOrigin(Uuid id, double radius) {
    return Place{id, "Home", 0, 0, radius};
}

TEST(PlaceTest, JsonFormAndStrictReading) {
    const Place place{uuid("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"), "Office", 52.52, 13.405, 150};
    // The id goes in with lower-case letters and comes out in capitals. The keys are sorted so
    // that the text can be compared as a whole.
    const std::string text =
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","latitude":52.52,"longitude":13.405,"name":"Office","radius":150})";
    EXPECT_EQ(writeSorted(place, JsonCodec::reference()), text);
    // Written with one codec and read with the other: a place holds no date, so the difference in
    // their date forms does not matter.
    EXPECT_EQ(readAs<Place>(text, JsonCodec::iso()), place);
    // The radius is stored as given, outside the editor's range too.
    EXPECT_EQ(
        readAs<Place>(
            R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"x","latitude":1,"longitude":2,"radius":5})",
            JsonCodec::reference())
            .radius,
        5);

    // In turn: no id, no name, no radius, a latitude given as text, a cut-off id, a null radius,
    // and a list instead of an object. None of these is filled in with a default.
    const char* refused[] = {
        R"({"name":"x","latitude":1,"longitude":2,"radius":5})",
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","latitude":1,"longitude":2,"radius":5})",
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"x","latitude":1,"longitude":2})",
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"x","latitude":"1","longitude":2,"radius":5})",
        R"({"id":"E621E1F8","name":"x","latitude":1,"longitude":2,"radius":5})",
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"x","latitude":1,"longitude":2,"radius":null})",
        R"([])",
    };
    for (const char* bad : refused) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(readAs<Place>(bad, JsonCodec::reference()), JsonError);
    }
}

TEST(PlaceTest, ModeIsItsText) {
    EXPECT_EQ(writeSorted(PlaceMode::only, JsonCodec::iso()), R"("only")");
    EXPECT_EQ(readAs<PlaceMode>(R"("except")", JsonCodec::iso()), PlaceMode::except);
    // Matching is case-sensitive, and a number is not taken as an index into the modes.
    EXPECT_THROW(readAs<PlaceMode>(R"("Only")", JsonCodec::iso()), JsonError);
    EXPECT_THROW(readAs<PlaceMode>("1", JsonCodec::iso()), JsonError);
}

TEST(PlacePresenceTest, DistanceIsHaversineOnTheGivenDiameter) {
    const Place origin = placeAtOrigin(idA, 200);
    // `north` divides by the same diameter that `distance` uses, so its size cancels out here. The
    // Berlin to Paris check is the one that would notice a wrong diameter.
    EXPECT_NEAR(PlacePresence::distance(north(250), 0, origin), 250, 1e-6);
    // Berlin to Paris, about 878 km.
    EXPECT_NEAR(PlacePresence::distance(48.8566, 2.3522, Place{idA, "Berlin", 52.52, 13.405, 100}), 877.5e3,
                1e3);
}

TEST(PlacePresenceTest, LeavingTakesTwoMinutesOfFixesBeyondRadiusPlusUncertainty) {
    const std::vector<Place> places{placeAtOrigin(idA, 200)};
    PlacePresence presence;

    struct Step {
        double meters;
        double uncertainty;
        double secondsAfterStart;
        bool inside;
        bool clockRunning;
    };
    // With a radius of 200 and an uncertainty of 100, a fix must lie beyond 300 m to count towards
    // leaving: 250 does not, 350 does. The run that starts at 20 is broken at 140, just when it
    // would have lasted 120 s, so the new one from 150 has to go on until 270.
    const Step steps[] = {
        {0, 10, 0, true, false},      // enter at once
        {250, 100, 10, true, false},  // outside the radius, within the uncertainty
        {350, 100, 20, true, true},   // beyond radius + uncertainty: the clock starts at 20
        {350, 100, 139, true, true},  // 119 s later: still inside
        {250, 100, 140, true, false}, // back within the uncertainty: clock cleared
        {350, 100, 150, true, true},  // a new run starts at 150
        {350, 100, 269, true, true},   {350, 100, 270, false, false}, // 120 s after the run began: left
        {350, 100, 400, false, false},                                // staying outside starts no clock
        {199, 500, 401, true, false},                                 // entering takes effect at once
    };
    // One presence goes through all the steps, so each row's result rests on the rows before it.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.secondsAfterStart);
        presence.update(north(step.meters), 0, step.uncertainty, places, t0 + step.secondsAfterStart);
        // Ends the test if `inside` is unset, because the next check looks into the optional.
        ASSERT_TRUE(presence.inside.has_value());
        EXPECT_EQ(presence.inside->contains(idA), step.inside);
        EXPECT_EQ(presence.leavingSince.contains(idA), step.clockRunning);
    }
}

TEST(PlacePresenceTest, TheClockKeepsTheStartOfTheRun) {
    const std::vector<Place> places{placeAtOrigin(idA, 200)};
    PlacePresence presence;
    presence.update(0, 0, 0, places, t0);
    // The fix at 0 m put the computer inside, so 400 m, beyond 200 + 0, starts the run here.
    presence.update(north(400), 0, 0, places, t0 + 30);
    presence.update(north(400), 0, 0, places, t0 + 60);
    // The second far fix must not move the start to 60. If it did, a steady stream of fixes would
    // put off leaving for ever.
    EXPECT_EQ(presence.leavingSince.at(idA), t0 + 30);
}

TEST(PlacePresenceTest, AFixExactlyOnTheRadiusCountsAsInside) {
    const double latitude = north(200);
    // `north(200)` may come back as slightly more or less than 200 m, so the computed distance
    // itself becomes the radius and two equal numbers are compared. The radius of 0 plays no part
    // in the distance.
    const double exact = PlacePresence::distance(latitude, 0, placeAtOrigin(idA, 0));
    PlacePresence presence;
    presence.update(latitude, 0, 0, {placeAtOrigin(idA, exact)}, t0);
    EXPECT_EQ(presence.inside, (std::set<Uuid>{idA}));
}

TEST(PlacePresenceTest, TheFirstFixDecidesByRadiusAlone) {
    PlacePresence presence;
    // A computer already inside would stay inside at 250 m, within 200 + 100. Without an earlier
    // state that margin is not granted, and no clock starts because there is nothing to leave.
    presence.update(north(250), 0, 100, {placeAtOrigin(idA, 200)}, t0);
    // A set that is present but empty means a known position in none of the places; an unset
    // optional means no usable fix yet.
    EXPECT_EQ(presence.inside, std::set<Uuid>{});
    EXPECT_TRUE(presence.leavingSince.empty());
}

TEST(PlacePresenceTest, RemovedPlacesDropOutAndAnEmptyListIsKnownEmpty) {
    PlacePresence presence;
    presence.update(0, 0, 0, {placeAtOrigin(idA, 200), placeAtOrigin(idB, 200)}, t0);
    EXPECT_EQ(presence.inside, (std::set<Uuid>{idA, idB}));
    // A is gone from the list, so it drops out at once, without a two-minute run.
    presence.update(0, 0, 0, {placeAtOrigin(idB, 200)}, t0 + 1);
    EXPECT_EQ(presence.inside, (std::set<Uuid>{idB}));
    presence.update(0, 0, 0, {}, t0 + 2);
    EXPECT_EQ(presence.inside, std::set<Uuid>{});
}

TEST(PlacePresenceTest, UnusableFixesChangeNothing) {
    const std::vector<Place> places{placeAtOrigin(idA, 200)};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();

    PlacePresence fresh;
    // An uncertainty above 500, below zero or not a number rejects the fix, so `inside` stays
    // unset instead of becoming a set.
    fresh.update(0, 0, 500.5, places, t0);
    fresh.update(0, 0, -1, places, t0);
    fresh.update(0, 0, nan, places, t0);
    EXPECT_FALSE(fresh.inside.has_value());
    fresh.update(0, 0, 500, places, t0); // 500 itself is accepted
    EXPECT_EQ(fresh.inside, std::set<Uuid>{idA});

    PlacePresence leaving;
    leaving.update(0, 0, 0, places, t0);
    leaving.update(north(900), 0, 0, places, t0 + 10);
    ASSERT_TRUE(leaving.leavingSince.contains(idA));
    // These fixes come 490 s after the run began, long enough to complete it. The first lies at
    // 900 m, beyond 200 + 501, so only the limit on the uncertainty keeps it from ending the stay.
    const struct {
        double latitude, longitude, uncertainty;
    } unusable[] = {
        {north(900), 0, 501}, {north(900), 0, nan}, {nan, 0, 10}, {0, infinity, 10}, {nan, nan, 10}};
    for (const auto& fix : unusable) {
        leaving.update(fix.latitude, fix.longitude, fix.uncertainty, places, t0 + 500);
        EXPECT_EQ(leaving.inside, std::set<Uuid>{idA});
        EXPECT_EQ(leaving.leavingSince.at(idA), t0 + 10);
    }
}

TEST(PlacePresenceTest, AppliesTable) {
    struct Case {
        const char* name;
        std::optional<std::set<Uuid>> inside;
        bool unreadable;
        // When set, places outside this set count as deleted. Unset means that no place is
        // dropped.
        std::optional<std::set<Uuid>> known;
        PlaceMode mode;
        std::set<Uuid> places;
        bool applies;
    };
    const std::set<Uuid> none{};
    // An empty place list applies even when the places are unreadable. A list whose places are all
    // deleted is different: it gives false in both modes, even in "only, all deleted", where the
    // missing fix would otherwise give true.
    const Case cases[] = {
        {"no places, unreadable", none, true, none, PlaceMode::only, {}, true},
        {"unreadable", std::set<Uuid>{idA}, true, std::nullopt, PlaceMode::only, {idA}, false},
        {"only, no fix yet", std::nullopt, false, std::nullopt, PlaceMode::only, {idA}, true},
        {"except, no fix yet", std::nullopt, false, std::nullopt, PlaceMode::except, {idA}, true},
        {"only, inside nothing", none, false, std::nullopt, PlaceMode::only, {idA}, false},
        {"except, inside nothing", none, false, std::nullopt, PlaceMode::except, {idA}, true},
        {"only, inside A", std::set<Uuid>{idA}, false, std::nullopt, PlaceMode::only, {idA, idB}, true},
        {"except, inside A", std::set<Uuid>{idA}, false, std::nullopt, PlaceMode::except, {idA, idB}, false},
        {"only, all deleted", std::nullopt, false, std::set<Uuid>{idB}, PlaceMode::only, {idA}, false},
        {"except, all deleted", none, false, std::set<Uuid>{idB}, PlaceMode::except, {idA}, false},
        // A deleted place no longer counts, even while the computer is still inside it.
        {"only, inside a deleted one",
         std::set<Uuid>{idA},
         false,
         std::set<Uuid>{idB},
         PlaceMode::only,
         {idA, idB},
         false},
        {"except, inside a deleted one",
         std::set<Uuid>{idA},
         false,
         std::set<Uuid>{idB},
         PlaceMode::except,
         {idA, idB},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The state is written straight into the fields, so each row tests `applies` without going
        // through `update`.
        PlacePresence presence;
        presence.inside = c.inside;
        presence.placesUnreadable = c.unreadable;
        presence.known = c.known;
        EXPECT_EQ(presence.applies(c.mode, c.places), c.applies);
    }
}

} // namespace
} // namespace halvenmoor
