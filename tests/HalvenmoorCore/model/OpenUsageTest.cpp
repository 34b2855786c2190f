/*
 * Tests a daily allowance of short passes: a limit says how many opens a day and how many minutes
 * each, and a usage record holds the day, the count and the end of the running pass. Granting
 * changes the record only when no pass is running and opens are left; the day is taken from the
 * calendar passed in. Stored values may be out of range, so the tests also cover clamping, damaged
 * counts and strict JSON. Fixed dates in Berlin winter time make the midnight cases exact.
 */
#include "HalvenmoorCore/model/OpenUsage.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "HalvenmoorCore/model/OpenLimit.h"
#include "LockTestSupport.h"

namespace halvenmoor {
namespace {

using testing::at;
using testing::berlin;
using testing::readAs;
using testing::writeSorted;

constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();

// Midnight in Berlin, which is 23:00 UTC on Sunday. A usage's day is the start of a day in the
// calendar's zone, so a UTC midnight wouldn't equal it.
const Date monday = at("2024-01-15T00:00:00+01:00");
const Date mondayNoon = at("2024-01-15T12:00:00+01:00");

TEST(OpenLimitTest, ClampsEveryUse) {
    struct Case {
        OpenLimit limit;
        OpenLimit clamped;
        double duration;
    };
    // Opens are held to 1–20 and minutes to 1–60. The duration is in seconds and uses the clamped
    // minutes: 90 becomes 60, so 3600.
    const Case cases[] = {
        {{0, 0}, {1, 1}, 60},
        {{25, 90}, {20, 60}, 3600},
        {{3, 5}, {3, 5}, 300},
        {{int64Min, int64Max}, {1, 60}, 3600},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.limit.clamped(), c.clamped);
        EXPECT_EQ(c.limit.duration(), c.duration);
    }
    EXPECT_EQ(OpenLimit::standard(), (OpenLimit{3, 5}));
}

TEST(OpenLimitTest, JsonIsStrictAndUnclamped) {
    // JSON carries the raw numbers in both directions. The range applies when a limit is used, so
    // a file with 25 opens survives reading and writing unchanged.
    EXPECT_EQ(writeSorted(OpenLimit{25, 0}, JsonCodec::iso()), R"({"minutes":0,"opens":25})");
    EXPECT_EQ(readAs<OpenLimit>(R"({"opens":25,"minutes":0})", JsonCodec::iso()), (OpenLimit{25, 0}));
    for (const char* bad : {R"({"opens":3})", R"({"minutes":3})", R"({"opens":"3","minutes":5})",
                            R"({"opens":3,"minutes":null})", R"({"opens":3,"minutes":5.5})", "[3,5]"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(readAs<OpenLimit>(bad, JsonCodec::iso()), JsonError);
    }
}

TEST(OpenUsageTest, ThreeOpensADayEachAfterThePreviousPass) {
    const OpenLimit limit{3, 5};
    OpenUsage usage{monday, 0, std::nullopt};
    Date now = mondayNoon;
    // Each round starts exactly when the previous pass ends, 300 seconds on. That works because
    // the end is exclusive: open at 299, closed at 300.
    for (std::int64_t left = 3; left > 0; --left) {
        EXPECT_EQ(usage.remaining(limit, now, berlin()), left);
        ASSERT_TRUE(usage.grant(limit, now, berlin()));
        EXPECT_EQ(usage.passUntil, now + 300);
        EXPECT_TRUE(usage.isOpen(now + 299));
        EXPECT_FALSE(usage.isOpen(now + 300));
        // A second grant while the pass runs changes nothing.
        const OpenUsage running = usage;
        // Asking again during a pass neither uses up an open nor extends the time.
        EXPECT_FALSE(usage.grant(limit, now + 10, berlin()));
        EXPECT_EQ(usage, running);
        now = now + 300;
    }
    EXPECT_EQ(usage.remaining(limit, now, berlin()), 0);
    const OpenUsage spent = usage;
    EXPECT_FALSE(usage.grant(limit, now, berlin()));
    EXPECT_EQ(usage, spent);
    EXPECT_EQ(usage.used, 3);
    EXPECT_EQ(usage.day, monday);
}

TEST(OpenUsageTest, ANewDayInTheCalendarsZoneRestartsTheCount) {
    const OpenLimit limit{3, 5};
    OpenUsage usage{monday, 3, std::nullopt};
    // 23:30 UTC on Monday is already Tuesday in Berlin.
    const Date tuesday = at("2024-01-15T23:30:00Z");
    EXPECT_EQ(usage.usedToday(at("2024-01-15T22:59:59Z"), berlin()), 3);
    // Reading gives 0 for the new day while the record still holds Monday and 3. The grant below
    // is what writes the new day and starts the count at 1.
    EXPECT_EQ(usage.usedToday(tuesday, berlin()), 0);
    EXPECT_EQ(usage.remaining(limit, tuesday, berlin()), 3);
    ASSERT_TRUE(usage.grant(limit, tuesday, berlin()));
    EXPECT_EQ(usage.used, 1);
    EXPECT_EQ(usage.day, at("2024-01-16T00:00:00+01:00"));
}

TEST(OpenUsageTest, APassOverMidnightBelongsToTheDayItWasGranted) {
    const OpenLimit limit{1, 5};
    OpenUsage usage{monday, 0, std::nullopt};
    // The pass runs from 23:58 to 00:03. At 00:02 it is already Tuesday, but the running pass
    // blocks a grant and the record stays on Monday; at 00:03 the new day's open is available.
    ASSERT_TRUE(usage.grant(limit, at("2024-01-15T23:58:00+01:00"), berlin()));
    EXPECT_FALSE(usage.grant(limit, at("2024-01-16T00:02:00+01:00"), berlin()));
    EXPECT_EQ(usage.used, 1);
    EXPECT_EQ(usage.day, monday);
    ASSERT_TRUE(usage.grant(limit, at("2024-01-16T00:03:00+01:00"), berlin()));
    EXPECT_EQ(usage.used, 1);
    EXPECT_EQ(usage.day, at("2024-01-16T00:00:00+01:00"));
}

TEST(OpenUsageTest, AClockSetBackKeepsTheLaterDay) {
    const OpenLimit limit{3, 5};
    const Date wednesday = at("2024-01-17T00:00:00+01:00");
    OpenUsage usage{wednesday, 1, std::nullopt};
    // The stored day lies after the current one, so its count still holds. If an earlier date
    // restarted it, setting the clock back would give new opens.
    EXPECT_EQ(usage.usedToday(mondayNoon, berlin()), 1);
    ASSERT_TRUE(usage.grant(limit, mondayNoon, berlin()));
    EXPECT_EQ(usage.used, 2);
    EXPECT_EQ(usage.day, wednesday);
}

TEST(OpenUsageTest, DamagedCountsNeitherOverflowNorAddOpens) {
    const OpenLimit limit{3, 5};
    struct Case {
        std::int64_t used;
        std::int64_t remaining;
        bool granted;
        std::int64_t usedAfter;
    };
    // A count at the top must not be raised past int64Max, and subtracting int64Min from the limit
    // would overflow. Negative counts act as zero, so three opens remain and the first grant
    // stores 1. A refused grant leaves even a damaged count as it was.
    const Case cases[] = {
        {int64Max, 0, false, int64Max},
        {int64Max - 1, 0, false, int64Max - 1},
        {int64Min, 3, true, 1},
        {-5, 3, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.used);
        OpenUsage usage{monday, c.used, std::nullopt};
        EXPECT_EQ(usage.remaining(limit, mondayNoon, berlin()), c.remaining);
        EXPECT_EQ(usage.grant(limit, mondayNoon, berlin()), c.granted);
        EXPECT_EQ(usage.used, c.usedAfter);
    }
    OpenUsage huge{monday, 2, std::nullopt};
    // The limit is clamped to 20 opens before the count is taken off: 20 − 2 = 18.
    EXPECT_EQ(huge.remaining(OpenLimit{int64Max, int64Max}, mondayNoon, berlin()), 18);
}

TEST(OpenUsageTest, SaneDropsPassesMoreThanAnHourAhead) {
    // A pass lasts 60 minutes at most after clamping, so an end further ahead can't come from a
    // grant at this time, for example after the clock was set back. Exactly 3600 seconds is kept,
    // 3601 loses the pass, and the day and count stay.
    const OpenUsage exact{monday, 1, mondayNoon + 3600};
    EXPECT_EQ(exact.sane(mondayNoon), exact);
    const OpenUsage beyond{monday, 1, mondayNoon + 3601};
    EXPECT_EQ(beyond.sane(mondayNoon), (OpenUsage{monday, 1, std::nullopt}));

    OpenUsage open{monday, 1, mondayNoon + 60};
    // Closing early ends the pass but doesn't give the open back: used is still 1.
    open.close();
    EXPECT_EQ(open, (OpenUsage{monday, 1, std::nullopt}));
}

TEST(OpenUsageTest, JsonInBothDateForms) {
    const OpenUsage usage{at("2024-01-15T08:00:00Z"), 2, at("2024-01-15T08:05:00Z")};
    // The reference form counts seconds from the start of 2001 in UTC: 8414 days × 86400 + 8 ×
    // 3600 = 726998400, and the pass ends 300 later.
    EXPECT_EQ(writeSorted(usage, JsonCodec::reference()),
              R"({"day":726998400,"passUntil":726998700,"used":2})");
    EXPECT_EQ(writeSorted(usage, JsonCodec::iso()),
              R"({"day":"2024-01-15T08:00:00Z","passUntil":"2024-01-15T08:05:00Z","used":2})");
    // Fractions of a second survive in the reference form. A missing pass is left out when
    // writing, while reading also accepts an explicit null.
    const OpenUsage noPass{Date{726998400.25}, 0, std::nullopt};
    EXPECT_EQ(writeSorted(noPass, JsonCodec::reference()), R"({"day":726998400.25,"used":0})");
    for (const auto& codec : {JsonCodec::reference(), JsonCodec::iso()}) {
        EXPECT_EQ(readAs<OpenUsage>(writeSorted(usage, codec), codec), usage);
    }
    EXPECT_EQ(readAs<OpenUsage>(R"({"day":726998400.25,"used":0,"passUntil":null})", JsonCodec::reference()),
              noPass);

    for (const char* bad :
         {R"({"used":0})", R"({"day":726998400})", R"({"day":"726998400","used":0})",
          R"({"day":726998400,"used":0,"passUntil":"soon"})", R"({"day":726998400,"used":true})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(readAs<OpenUsage>(bad, JsonCodec::reference()), JsonError);
    }
    // Each codec takes only its own date form: a number fails under ISO, just as a string fails
    // under the reference form above. The ISO form also rejects fractional seconds.
    EXPECT_THROW(readAs<OpenUsage>(R"({"day":726998400,"used":0})", JsonCodec::iso()), JsonError);
    EXPECT_THROW(readAs<OpenUsage>(R"({"day":"2024-01-15T08:00:00.5Z","used":0})", JsonCodec::iso()),
                 JsonError);
}

} // namespace
} // namespace halvenmoor
