#include "HalvenmoorCore/control/ControlLock.h"

#include <cstdint>
#include <limits>

#include "ControlTestSupport.h"
#include "HalvenmoorCore/control/ControlRefusal.h"

namespace halvenmoor {
namespace {

using testing::at;
using testing::berlin;
using testing::json;
using testing::quoted;

const Date now = at("2026-06-01T12:00:00+02:00");

std::string refusalOf(std::string_view lock) {
    try {
        ControlLock::read(json(lock), now, berlin());
        return "(a lock)";
    } catch (const ControlRefusal& refusal) {
        return refusal.message();
    }
}

TEST(ControlLockTest, ReaderRefusesInItsFixedOrder) {
    const std::string whichLock = "Say which lock: timer, time_range, restart or location.";
    const std::string notBoth = "Give minutes (1 or more) or until, not both.";
    const std::string badRange = "A time range needs start and end as HH:MM, 24-hour.";
    const std::pair<std::string, std::string> cases[] = {
        {"5", "The lock must be an object with a kind."},
        {"null", "The lock must be an object with a kind."},
        {"[]", "The lock must be an object with a kind."},
        {"{}", whichLock},
        {R"({"kind":""})", whichLock},
        {R"({"kind":5})", quoted("kind") + " must be text."},
        {R"({"kind":" timer"})", ControlRefusal::otherLock().message()},
        {R"({"kind":"delay"})", ControlRefusal::otherLock().message()},
        {R"({"kind":"random_text"})", ControlRefusal::otherLock().message()},
        {R"({"kind":"Password","password":"x"})", ControlRefusal::password().message()},
        {R"({"kind":"none"})", ControlRefusal::removeLock().message()},
        // Names are tested, in sorted order, before any member is read.
        {R"({"kind":"timer","days":["mon"],"minutes":"x"})",
         quoted("days") + " isn't something this tool takes."},
        {R"({"kind":"restart","minutes":5})", quoted("minutes") + " isn't something this tool takes."},
        {R"({"kind":"timer","password":"x"})", ControlRefusal::password().message()},
        // Timer
        {R"({"kind":"timer"})", "A timer needs until (a date and time) or minutes."},
        {R"({"kind":"timer","minutes":0})", notBoth},
        {R"({"kind":"timer","minutes":-5})", notBoth},
        {R"({"kind":"timer","minutes":5,"until":"2026-06-02T10:00"})", notBoth},
        {R"({"kind":"timer","minutes":5,"until":null})", notBoth},
        {R"({"kind":"timer","minutes":"5"})", quoted("minutes") + " must be a whole number."},
        {R"({"kind":"timer","until":5})", quoted("until") + " must be text."},
        {R"({"kind":"timer","until":null})", quoted("until") + " must be text."},
        {R"({"kind":"timer","until":" tomorrow"})",
         "Couldn't read " + quoted(" tomorrow") + " as a date. Use ISO 8601, like 2026-12-02T18:00."},
        // Time range
        {R"({"kind":"time_range"})", badRange},
        {R"({"kind":"time_range","start":"22:00"})", badRange},
        {R"({"kind":"time_range","start":"24:00","end":"06:00"})", badRange},
        {R"({"kind":"time_range","start":7,"end":"06:00"})", quoted("start") + " must be text."},
        {R"({"kind":"time_range","start":"07:00","end":"7:60"})", badRange},
        {R"({"kind":"time_range","start":"07:00","end":"08:00","days":["mon","th"]})",
         quoted("th") + " isn't a day. Use mon, tue, wed, thu, fri, sat, sun."},
        {R"({"kind":"time_range","start":"07:00","end":"08:00","days":5})",
         quoted("days") + " must be a list of text."},
        // One text is no list where the schema asks for an array.
        {R"({"kind":"time_range","start":"07:00","end":"08:00","days":"mon"})",
         quoted("days") + " must be a list of text."},
        // Location
        {R"({"kind":"location"})",
         "Name at least one saved place, like {\"places\": [\"Home\"]}. get_status lists them."},
        {R"({"kind":"location","places":["", " "]})",
         "Name at least one saved place, like {\"places\": [\"Home\"]}. get_status lists them."},
        {R"({"kind":"location","mode":"nearby","places":"Home"})",
         "A location lock's mode is only (blocks only there) or except (blocks everywhere but there)."},
        {R"({"kind":"location","mode":3,"places":"Home"})", quoted("mode") + " must be text."},
        {R"({"kind":"location","places":"Home"})", quoted("places") + " must be a list of text."},
        {R"({"kind":"location","places":["Home"],"place":7})", quoted("place") + " must be a list of text."},
    };
    for (const auto& [lock, message] : cases) {
        EXPECT_EQ(refusalOf(lock), message) << lock;
    }
}

TEST(ControlLockTest, ReaderMakesEachKind) {
    const std::set<Weekday> everyDay(allWeekdays.begin(), allWeekdays.end());
    const std::pair<std::string, ControlLock> cases[] = {
        {R"({"kind":"Time Range","start":"22:00","end":"06:00"})",
         ControlLock{ControlLock::TimeRange{{22, 0}, {6, 0}, everyDay}}},
        {R"({"kind":"timerange","start":"7:5","end":" 09:30\t","days":["Thursday","MON"," sun ",""]})",
         ControlLock{
             ControlLock::TimeRange{{7, 5}, {9, 30}, {Weekday::thursday, Weekday::monday, Weekday::sunday}}}},
        {R"({"kind":"time_range","start":"07:00","end":"07:00","days":[]})",
         ControlLock{ControlLock::TimeRange{{7, 0}, {7, 0}, everyDay}}},
        {R"({"kind":"restart"})", ControlLock{ControlLock::Restart{}}},
        {R"({"kind":"Until Restart"})", ControlLock{ControlLock::Restart{}}},
        // A wall time is read in the calendar's zone; a zone in the text wins.
        {R"({"kind":"timer","until":"2026-12-02T18:00"})",
         ControlLock{ControlLock::Timer{at("2026-12-02T17:00:00Z")}}},
        {R"({"kind":"timer","until":"2026-12-02T18:00:00Z"})",
         ControlLock{ControlLock::Timer{at("2026-12-02T18:00:00Z")}}},
        {R"({"kind":"timer","until":" 2026-06-02 18:00:30\n"})",
         ControlLock{ControlLock::Timer{at("2026-06-02T16:00:30Z")}}},
        {R"({"kind":"timer","minutes":30})", ControlLock{ControlLock::Timer{now + 1800}}},
        {R"({"kind":"timer","minutes":30.0})", ControlLock{ControlLock::Timer{now + 1800}}},
        {R"({"kind":"at a place","mode":" AT ","places":["Gym"],"place":"Home","where":42})",
         ControlLock{ControlLock::Location{PlaceMode::only, {"Gym", "Home"}}}},
        // "place", which no schema names, takes one text as it stands.
        {R"({"kind":"places","mode":"Except","place":" Home "})",
         ControlLock{ControlLock::Location{PlaceMode::except, {" Home "}}}},
    };
    for (const auto& [text, expected] : cases) {
        try {
            const ControlLock lock = ControlLock::read(json(text), now, berlin());
            EXPECT_EQ(lock, expected) << text;
            EXPECT_EQ(std::hash<ControlLock>{}(lock), std::hash<ControlLock>{}(expected)) << text;
        } catch (const ControlRefusal& refusal) {
            ADD_FAILURE() << text << ": " << refusal.message();
        }
    }
}

TEST(ControlLockTest, MinutesThatOverflowMakeAFarTimerInsteadOfWrapping) {
    const auto lock =
        ControlLock::read(json(R"({"kind":"timer","minutes":9223372036854775807})"), now, berlin());
    const Date until = lock.get<ControlLock::Timer>()->until;
    EXPECT_TRUE(std::isfinite(until.sinceReference));
    EXPECT_GT(until - now, 1e18);
}

TEST(ControlLockTest, DatesAreInternetDateTimesOrWallTimesInTheZone) {
    const std::pair<std::string, std::optional<Date>> cases[] = {
        {"2026-12-02T18:00:00Z", at("2026-12-02T18:00:00Z")},
        {"2026-12-02T18:00:00.250+05:30", at("2026-12-02T12:30:00Z") + 0.25},
        {"2026-12-02T18:00:00-03:30", at("2026-12-02T21:30:00Z")},
        {"2026-12-02T18:00:00", at("2026-12-02T17:00:00Z")},
        {"2026-12-02 18:00", at("2026-12-02T17:00:00Z")},
        {"2026-06-02T18:00", at("2026-06-02T16:00:00Z")},
        // A wall time repeated when clocks go back is its first occurrence.
        {"2026-10-25T02:30", at("2026-10-25T00:30:00Z")},
        // A wall time the zone skips doesn't exist.
        {"2026-03-29T02:30", std::nullopt},
        // The whole text must be a date: a zone after a short time is not silently dropped.
        {"2026-12-02T18:00Z", std::nullopt},
        {"2026-12-02T18:00:00+0100", std::nullopt},
        {"2026-12-02t18:00:00z", std::nullopt},
        {"2026-02-30T10:00:00Z", std::nullopt},
        {"2026-12-02T24:00:00Z", std::nullopt},
        {"2026-13-02T10:00", std::nullopt},
        {"2026-12-02", std::nullopt},
        {"tomorrow", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(ControlLock::readDate(text, berlin()), expected) << text;
    }
}

TEST(ControlLockTest, TimesOfDayAndWeekdays) {
    const std::pair<std::string, std::optional<HourMinute>> times[] = {
        {"7:5", HourMinute{7, 5}},
        {" 07:30\t", HourMinute{7, 30}},
        {"+7:05", HourMinute{7, 5}},
        {"7::30", HourMinute{7, 30}},
        {":23:59:", HourMinute{23, 59}},
        {"0:0", HourMinute{0, 0}},
        {"24:00", std::nullopt},
        {"7", std::nullopt},
        {"7:60", std::nullopt},
        {"7:30:00", std::nullopt},
        {"07 :30", std::nullopt},
        {"seven", std::nullopt},
        {"-1:30", std::nullopt},
        {"\xD9\xA7:30", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : times) {
        EXPECT_EQ(ControlLock::readTimeOfDay(text), expected) << text;
    }
    const std::pair<std::string, std::optional<Weekday>> days[] = {
        {"Thursday", Weekday::thursday},
        {"MON", Weekday::monday},
        {" sun\t", Weekday::sunday},
        {"Saturday!", Weekday::saturday},
        {"tue", Weekday::tuesday},
        {"th", std::nullopt},
        {"mo", std::nullopt},
        {"", std::nullopt},
        {"fri\xCC\x81", std::nullopt},
    };
    for (const auto& [text, expected] : days) {
        EXPECT_EQ(ControlLock::readWeekday(text), expected) << text;
    }
}

Place place(const char* id, std::string name) {
    return Place{*Uuid::parse(id), std::move(name), 52.5, 13.4, 200};
}

std::string conversionRefusal(const ControlLock& lock, const std::optional<std::string>& bootID,
                              const std::vector<Place>& places, bool readable, bool allowed) {
    try {
        lock.blockLock(bootID, places, readable, allowed);
        return "(a lock)";
    } catch (const ControlRefusal& refusal) {
        return refusal.message();
    }
}

TEST(ControlLockTest, ConversionTiesTheLockToThisMachine) {
    const Place home = place("11111111-1111-1111-1111-111111111111", "Home");
    const Place gym = place("22222222-2222-2222-2222-222222222222", " Gym\t");
    const Place cafe = place("33333333-3333-3333-3333-333333333333", "Caf\xC3\xA9");
    const std::vector<Place> saved = {home, gym, cafe};

    const ControlLock timer{ControlLock::Timer{now + 60}};
    EXPECT_EQ(timer.blockLock(std::nullopt, {}, false, false), BlockLock::timer(now + 60));
    const ControlLock range{ControlLock::TimeRange{{22, 0}, {6, 0}, {Weekday::monday}}};
    EXPECT_EQ(range.blockLock(std::nullopt, {}, false, false),
              BlockLock::timeRange({22, 0}, {6, 0}, {Weekday::monday}));
    const ControlLock restart{ControlLock::Restart{}};
    EXPECT_EQ(restart.blockLock("boot-1", {}, true, true), BlockLock::restart("boot-1"));

    const auto location = [](std::vector<std::string> names) {
        return ControlLock{ControlLock::Location{PlaceMode::except, std::move(names)}};
    };
    // Names match whatever their case, surrounding spaces or composition.
    EXPECT_EQ(location({"  home ", "GYM", "home", "CAFE\xCC\x81"}).blockLock(std::nullopt, saved, true, true),
              BlockLock::location(PlaceMode::except, {home.id, gym.id, cafe.id}));

    const std::pair<std::string, std::string> refusals[] = {
        {"restart without a boot", conversionRefusal(restart, std::nullopt, saved, true, true)},
        {"unreadable and no Location", conversionRefusal(location({"Home"}), "b", saved, false, false)},
        {"no Location", conversionRefusal(location({"Home"}), "b", saved, true, false)},
        {"nothing saved", conversionRefusal(location({"Home"}), "b", {}, true, true)},
        {"unknown", conversionRefusal(location({"Home", " Office "}), "b", saved, true, true)},
        {"twice",
         conversionRefusal(location({" home"}), "b",
                           {home, place("44444444-4444-4444-4444-444444444444", "HOME ")}, true, true)},
    };
    const std::string expected[] = {
        ControlRefusal::noBootID().message(),
        ControlRefusal::placesUnreadable().message(),
        ControlRefusal::locationOff().message(),
        ControlRefusal::noPlaces().message(),
        "There's no saved place called " + quoted("Office") + ". Saved places: Home,  Gym\t, Caf\xC3\xA9.",
        "More than one saved place is called " + quoted("home") + ". Rename one in the Halven Moor app.",
    };
    for (std::size_t i = 0; i < std::size(refusals); ++i) {
        EXPECT_EQ(refusals[i].second, expected[i]) << refusals[i].first;
    }
    EXPECT_THROW(ControlLock::placeIDs({}, saved), ControlRefusal);
}

} // namespace
} // namespace halvenmoor
