/*
 * Checks when each kind of block lock holds, when it has run out, whether it can be solved, how it
 * is stored as JSON, and how a password is derived and matched. Time, calendar, boot id and place
 * presence are passed in as arguments, so the results depend neither on the system clock nor on
 * its time zone. One shared list of sample locks with their expected JSON feeds both the
 * round-trip test and the truncation test. The reading tests then separate what is tolerated, such
 * as unknown extra keys, from what is refused.
 */
#include "HalvenmoorCore/model/BlockLock.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HalvenmoorCore/support/Crypto.h"
#include "LockTestSupport.h"

namespace halvenmoor {
namespace {

using testing::at;
using testing::berlin;
using testing::readAs;
using testing::uuid;
using testing::writeSorted;

using Days = std::set<Weekday>;

// Fixed ids let the written JSON be compared as text. A sorts before B, which the location sample
// relies on.
const Uuid placeA = uuid("00000000-0000-4000-8000-00000000000A");
const Uuid placeB = uuid("00000000-0000-4000-8000-00000000000B");

// Asks in Berlin time. The defaults stand for an unknown boot id and a presence that tells
// nothing, so tests about other kinds of lock can leave them out.
bool engaged(const BlockLock& lock, Date now, const std::optional<std::string>& bootID = std::nullopt,
             const PlacePresence& presence = {}) {
    return lock.isEngaged(now, berlin(), bootID, presence);
}

// The start belongs to the window and the end doesn't: 09:00:00 is engaged, 17:00:00 is not. A
// window whose end is before its start runs past midnight and belongs to the day it began. Friday
// at 05:00 is therefore free if only Friday is listed, but engaged once Thursday is listed too,
// because it lies in Thursday's night.
TEST(BlockLockTest, TimeRangeInTheCalendarsZone) {
    // 2024-01-15 is a Monday; 19 is a Friday, 21 a Sunday.
    struct Case {
        const char* when;
        HourMinute start;
        HourMinute end;
        Days days;
        bool engaged;
    };
    const HourMinute h9{9, 0}, h17{17, 0}, h22{22, 0}, h6{6, 0}, h23{23, 0}, h1{1, 0}, h8{8, 0};
    const Case cases[] = {
        {"2024-01-15T08:59:00+01:00", h9, h17, {Weekday::monday}, false},
        {"2024-01-15T09:00:00+01:00", h9, h17, {Weekday::monday}, true},
        {"2024-01-15T16:59:59+01:00", h9, h17, {Weekday::monday}, true},
        {"2024-01-15T17:00:00+01:00", h9, h17, {Weekday::monday}, false},
        {"2024-01-16T10:00:00+01:00", h9, h17, {Weekday::monday}, false},
        // Hours are Berlin's: 08:30 UTC is 09:30 there, and 16:30 UTC is 17:30.
        {"2024-01-15T08:30:00Z", h9, h17, {Weekday::monday}, true},
        {"2024-01-15T16:30:00Z", h9, h17, {Weekday::monday}, false},
        {"2024-07-01T09:00:00+02:00", h9, h17, {Weekday::monday}, true}, // summer time
        // Overnight window listed for Friday.
        {"2024-01-19T21:59:00+01:00", h22, h6, {Weekday::friday}, false},
        {"2024-01-19T22:00:00+01:00", h22, h6, {Weekday::friday}, true},
        {"2024-01-20T00:30:00+01:00", h22, h6, {Weekday::friday}, true},
        {"2024-01-20T05:59:00+01:00", h22, h6, {Weekday::friday}, true},
        {"2024-01-20T06:00:00+01:00", h22, h6, {Weekday::friday}, false},
        {"2024-01-19T05:00:00+01:00", h22, h6, {Weekday::friday}, false},
        {"2024-01-19T05:00:00+01:00", h22, h6, {Weekday::thursday, Weekday::friday}, true},
        // Sunday's night runs into Monday; Saturday's into Sunday.
        {"2024-01-22T00:30:00+01:00", h23, h1, {Weekday::sunday}, true},
        {"2024-01-21T00:30:00+01:00", h23, h1, {Weekday::saturday}, true},
        {"2024-01-21T00:30:00+01:00", h23, h1, {Weekday::sunday}, false},
        // Equal start and end: 24 hours from the start on each listed day.
        {"2024-01-15T07:59:00+01:00", h8, h8, {Weekday::monday}, false},
        {"2024-01-15T08:00:00+01:00", h8, h8, {Weekday::monday}, true},
        {"2024-01-15T23:59:00+01:00", h8, h8, {Weekday::monday}, true},
        {"2024-01-16T07:59:00+01:00", h8, h8, {Weekday::monday}, true},
        {"2024-01-16T08:00:00+01:00", h8, h8, {Weekday::monday}, false},
        // No days: never.
        {"2024-01-15T12:00:00+01:00", h9, h17, {}, false},
        {"2024-01-15T12:00:00+01:00", h8, h8, {}, false},
        // Unchecked values from a file don't overflow: the end lies beyond every time of day.
        {"2024-01-15T23:59:00+01:00",
         HourMinute{0, 0},
         HourMinute{std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max()},
         {Weekday::monday},
         true},
        {"2024-01-15T12:00:00+01:00",
         HourMinute{std::numeric_limits<std::int64_t>::min(), -1},
         h1,
         {Weekday::monday},
         false},
    };
    // The two rows with extreme values would overflow if hours were turned into minutes with plain
    // 64-bit arithmetic. In the second one the start lies before any time of day and the window
    // ends at 01:00, so noon is outside.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        EXPECT_EQ(engaged(BlockLock::timeRange(c.start, c.end, c.days), at(c.when)), c.engaged);
    }
}

TEST(BlockLockTest, AMomentTheCalendarCantPlaceKeepsATimeRangeEngaged) {
    // With no days listed this lock is never engaged at an ordinary moment, so a true result below
    // can only come from the moment being unplaceable.
    const auto lock = BlockLock::timeRange({9, 0}, {17, 0}, {});
    for (double seconds :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300}) {
        SCOPED_TRACE(seconds);
        // Makes sure the calendar really has no answer for this value; otherwise the next line
        // would be testing something else.
        ASSERT_FALSE(berlin().parts(Date{seconds}).has_value());
        EXPECT_TRUE(engaged(lock, Date{seconds}));
    }
}

// The three questions are independent. "none" is neither engaged nor run out, so a lock that
// doesn't hold hasn't necessarily expired. In these rows only timer and restart locks run out, and
// only random text, delay and password locks can be solved.
TEST(BlockLockTest, EngagedRunOutAndSolvableByKind) {
    const Date until = at("2024-01-15T12:00:00Z");
    PlacePresence unreadable;
    unreadable.placesUnreadable = true;
    struct Case {
        const char* name;
        BlockLock lock;
        Date now;
        std::optional<std::string> bootID;
        PlacePresence presence;
        bool engaged;
        bool runOut;
        bool solvable;
    };
    // A timer is over at the very second of its end, not after it. The rows at until + 1e9, some
    // 31 years later, show that time alone doesn't release a lock that has to be solved. An
    // unknown boot id counts as no restart. Unreadable places free the lock that lists placeA,
    // while a location lock that lists no place stays engaged.
    const Case cases[] = {
        {"none", BlockLock::none(), until, std::nullopt, {}, false, false, false},
        {"timer, a second before", BlockLock::timer(until), until - 1, std::nullopt, {}, true, false, false},
        {"timer, at until", BlockLock::timer(until), until, std::nullopt, {}, false, true, false},
        {"restart, boot unknown", BlockLock::restart("boot-1"), until, std::nullopt, {}, true, false, false},
        {"restart, same boot", BlockLock::restart("boot-1"), until, "boot-1", {}, true, false, false},
        {"restart, after a restart", BlockLock::restart("boot-1"), until, "boot-2", {}, false, true, false},
        {"random text",
         BlockLock::randomText(ChallengeSpec::standard()),
         until + 1e9,
         "x",
         {},
         true,
         false,
         true},
        {"delay", BlockLock::delay(60), until + 1e9, "x", {}, true, false, true},
        {"password", BlockLock(BlockLock::Password{}), until + 1e9, "x", {}, true, false, true},
        {"location without places", BlockLock::location(PlaceMode::only, {}), until, std::nullopt, unreadable,
         true, false, false},
        {"location, places unreadable", BlockLock::location(PlaceMode::except, {placeA}), until, std::nullopt,
         unreadable, false, false, false},
        {"location, no fix yet",
         BlockLock::location(PlaceMode::only, {placeA}),
         until,
         std::nullopt,
         {},
         true,
         false,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(engaged(c.lock, c.now, c.bootID, c.presence), c.engaged);
        EXPECT_EQ(c.lock.hasRunOut(c.now, c.bootID), c.runOut);
        EXPECT_EQ(c.lock.canBeSolved(), c.solvable);
    }
}

// "only" is engaged while the device is inside one of the listed places, so being at A is enough
// when A and B are listed. "except" is the reverse: engaged unless inside a listed place.
TEST(BlockLockTest, LocationFollowsThePresence) {
    PlacePresence atA;
    atA.inside = std::set<Uuid>{placeA};
    const Date now = at("2024-01-15T12:00:00Z");
    EXPECT_TRUE(engaged(BlockLock::location(PlaceMode::only, {placeA, placeB}), now, std::nullopt, atA));
    EXPECT_FALSE(engaged(BlockLock::location(PlaceMode::except, {placeA}), now, std::nullopt, atA));
    EXPECT_TRUE(engaged(BlockLock::location(PlaceMode::except, {placeB}), now, std::nullopt, atA));
}

// One of each case, with its file form in both date forms.
struct JsonCase {
    const char* name;
    BlockLock lock;
    // The two forms differ for the timer alone, the one kind that stores a date.
    std::string iso;
    std::string reference;
};

std::vector<JsonCase> jsonCases() {
    // These bytes are picked so that the base64 text is full of "+" and "/": fb ff bf encodes to
    // "+/+/". The expected form thereby also pins that the writer escapes each slash as "\/".
    const Bytes salt{0xfb, 0xff, 0xbf, 0xfb, 0xff, 0xbf, 0xfb, 0xff,
                     0xbf, 0xfb, 0xff, 0xbf, 0xfb, 0xff, 0xbf, 0xfb};
    const Bytes hash(32, 0x00);
    const std::string passwordForm =
        R"({"password":{"hash":"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=","salt":"+\/+\/+\/+\/+\/+\/+\/+\/+\/+\/+w=="}})";
    // Days are numbered from Sunday as 1 to Saturday as 7. They are held in a set, so they are
    // written in ascending order although the sample lists Saturday first.
    const std::string timeRangeForm =
        R"({"timeRange":{"days":[1,6,7],"end":{"hour":6,"minute":0},"start":{"hour":22,"minute":30}}})";
    // In the reference form a date is a count of seconds from the start of 2001 in UTC: 8414 days
    // and 8 hours make 726998400, which is 08:00 on 2024-01-15. The places, like the days, are
    // given out of order and written sorted.
    return {
        {"none", BlockLock::none(), R"({"none":{}})", R"({"none":{}})"},
        {"timer", BlockLock::timer(at("2024-01-15T08:00:00Z")),
         R"({"timer":{"until":"2024-01-15T08:00:00Z"}})", R"({"timer":{"until":726998400}})"},
        {"timeRange",
         BlockLock::timeRange({22, 30}, {6, 0}, {Weekday::saturday, Weekday::sunday, Weekday::friday}),
         timeRangeForm, timeRangeForm},
        {"randomText", BlockLock::randomText({ChallengeStyle::words, 7}),
         R"({"randomText":{"_0":{"count":7,"style":"words"}}})",
         R"({"randomText":{"_0":{"count":7,"style":"words"}}})"},
        {"delay", BlockLock::delay(5000), R"({"delay":{"seconds":5000}})", R"({"delay":{"seconds":5000}})"},
        {"restart", BlockLock::restart("5C2A1E3B-0D4F-4A7E-9B1C-2F3D4E5A6B7C"),
         R"({"restart":{"bootID":"5C2A1E3B-0D4F-4A7E-9B1C-2F3D4E5A6B7C"}})",
         R"({"restart":{"bootID":"5C2A1E3B-0D4F-4A7E-9B1C-2F3D4E5A6B7C"}})"},
        {"password", BlockLock(BlockLock::Password{salt, hash}), passwordForm, passwordForm},
        {"location", BlockLock::location(PlaceMode::except, {placeB, placeA}),
         R"({"location":{"_0":"except","places":["00000000-0000-4000-8000-00000000000A","00000000-0000-4000-8000-00000000000B"]}})",
         R"({"location":{"_0":"except","places":["00000000-0000-4000-8000-00000000000A","00000000-0000-4000-8000-00000000000B"]}})"},
    };
}

// Writing is compared as text and reading as a value, so a mistake made the same way in both
// directions still fails.
TEST(BlockLockTest, WritesEveryCaseAndReadsItBack) {
    for (const auto& c : jsonCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(writeSorted(c.lock, JsonCodec::iso()), c.iso);
        EXPECT_EQ(writeSorted(c.lock, JsonCodec::reference()), c.reference);
        EXPECT_EQ(readAs<BlockLock>(c.iso, JsonCodec::iso()), c.lock);
        EXPECT_EQ(readAs<BlockLock>(c.reference, JsonCodec::reference()), c.lock);
    }
    // The numeric form keeps fractions of a second; the text form drops them.
    const auto precise = BlockLock::timer(Date{726998400.75});
    EXPECT_EQ(readAs<BlockLock>(writeSorted(precise, JsonCodec::reference()), JsonCodec::reference()),
              precise);
    // The 0.75 is cut off, not rounded up to 08:00:01.
    EXPECT_EQ(writeSorted(precise, JsonCodec::iso()), R"({"timer":{"until":"2024-01-15T08:00:00Z"}})");
}

// Guards against a partly written file being read as some other lock.
TEST(BlockLockTest, EveryTruncatedFormIsRefused) {
    for (const auto& c : jsonCases()) {
        for (const auto* text : {&c.iso, &c.reference}) {
            // Starts with the empty text and stops one character short of the full form, which
            // would be valid.
            for (std::size_t length = 0; length < text->size(); ++length) {
                SCOPED_TRACE(text->substr(0, length));
                // The ISO codec serves for both forms: a cut-off object isn't valid JSON, so
                // reading fails whatever the date form.
                EXPECT_THROW(readAs<BlockLock>(text->substr(0, length), JsonCodec::iso()), JsonError);
            }
        }
    }
}

TEST(BlockLockTest, ReadsExactlyOneKnownCaseKey) {
    const auto codec = JsonCodec::reference();
    // What is inside "none" is ignored as long as it is an object.
    EXPECT_EQ(readAs<BlockLock>(R"({"none":{}})", codec), BlockLock::none());
    EXPECT_EQ(readAs<BlockLock>(R"({"none":{"anything":[1]}})", codec), BlockLock::none());
    // Only known case names are counted, so "unlock" beside "delay" still leaves exactly one.
    // Unknown keys inside the payload are skipped as well.
    EXPECT_EQ(readAs<BlockLock>(R"({"delay":{"seconds":3,"extra":true},"unlock":{}})", codec),
              BlockLock::delay(3));
    // Ranges aren't checked on reading.
    EXPECT_EQ(
        readAs<BlockLock>(
            R"({"timeRange":{"start":{"hour":99,"minute":0},"end":{"hour":0,"minute":0},"days":[]}})", codec),
        BlockLock::timeRange({99, 0}, {0, 0}, {}));
    EXPECT_EQ(readAs<BlockLock>(R"({"location":{"_0":"only","places":[]}})", codec),
              BlockLock::location(PlaceMode::only, {}));
    // A day listed twice collapses into one, since days are a set.
    EXPECT_EQ(readAs<BlockLock>(
                  R"({"timeRange":{"start":{"hour":1,"minute":0},"end":{"hour":2,"minute":0},"days":[2,2]}})",
                  codec),
              BlockLock::timeRange({1, 0}, {2, 0}, {Weekday::monday}));

    // The known names found number zero, two, zero and zero; "None" doesn't count because case
    // matters.
    for (const char* text :
         {R"({})", R"({"timer":{"until":1},"delay":{"seconds":60}})", R"({"lock":{}})", R"({"None":{}})"}) {
        SCOPED_TRACE(text);
        // Caught by hand because the message matters too: other malformed input throws the same
        // type. ADD_FAILURE covers the path where nothing is thrown.
        try {
            readAs<BlockLock>(text, codec);
            ADD_FAILURE() << "read";
        } catch (const JsonError& error) {
            EXPECT_EQ(std::string(error.what()), invalidKeyCountMessage);
        }
    }
}

// Goes from a wrong outer shape through missing fields and wrong types to values that don't fit.
// Numbers are refused when they can't be held, such as an hour of 1e20, a delay of 2^64 seconds or
// a date of 1e999. A weekday has to be 1 to 7, so 0 and 8 fail.
TEST(BlockLockTest, RefusesMalformedPayloads) {
    const char* refused[] = {
        R"("none")",
        R"([{"none":{}}])",
        R"(null)",
        R"({"none":[]})",
        R"({"none":null})",
        R"({"timer":{}})",
        R"({"timer":{"until":"2024-01-15T08:00:00Z"}})", // text in the numeric form
        R"({"timer":{"until":1e999}})",
        R"({"timeRange":{"start":{"hour":1,"minute":0},"end":{"hour":2,"minute":0}}})",
        R"({"timeRange":{"start":{"hour":1},"end":{"hour":2,"minute":0},"days":[]}})",
        R"({"timeRange":{"start":{"hour":1,"minute":0},"end":{"hour":2,"minute":0},"days":[0]}})",
        R"({"timeRange":{"start":{"hour":1,"minute":0},"end":{"hour":2,"minute":0},"days":[8]}})",
        R"({"timeRange":{"start":{"hour":1,"minute":0},"end":{"hour":2,"minute":0},"days":"1"}})",
        R"({"timeRange":{"start":{"hour":1e20,"minute":0},"end":{"hour":2,"minute":0},"days":[]}})",
        R"({"randomText":{"challenge":{"style":"words","count":3}}})",
        R"({"randomText":{"_0":{"style":"letters","count":3}}})",
        R"({"delay":{"seconds":"60"}})",
        R"({"delay":{"seconds":60.5}})",
        R"({"delay":{"seconds":18446744073709551616}})",
        R"({"restart":{"bootID":7}})",
        R"({"restart":{}})",
        R"({"password":{"salt":"AAAA"}})",
        R"({"password":{"salt":"not base64!","hash":"AAAA"}})",
        R"({"password":{"salt":"AAAA","hash":[0,1]}})",
        R"({"location":{"_0":"anywhere","places":[]}})",
        R"({"location":{"_0":"only"}})",
        R"({"location":{"_0":"only","places":["not-an-id"]}})",
        R"({"location":{"mode":"only","places":[]}})",
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        // The codec matters for the timer row with a text date, which the ISO codec would accept.
        EXPECT_THROW(readAs<BlockLock>(text, JsonCodec::reference()), JsonError);
    }
}

// Pins the derivation to a fixed result. Changing the rounds, the key length or the text encoding
// would leave passwords in already stored locks unmatched, and this test would show it.
TEST(BlockLockTest, PasswordUsesTheAgreedDerivation) {
    // A salt of the bytes 0...15; the expected key was computed independently
    // (PBKDF2-HMAC-SHA256, 200000 rounds, 32 bytes) for the UTF-8 text.
    const auto counting = [](std::span<std::uint8_t> out) {
        for (std::size_t i = 0; i < out.size(); ++i) {
            out[i] = static_cast<std::uint8_t>(i);
        }
    };
    // The letter is spelled as its two UTF-8 bytes, so the test doesn't depend on the source
    // file's encoding. The escape ends before "u", which isn't a hex digit.
    const auto lock = BlockLock::password("S\xC3\xA4ule 7", counting);
    const auto* stored = lock.get<BlockLock::Password>();
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(base64Encode(stored->salt), "AAECAwQFBgcICQoLDA0ODw==");
    EXPECT_EQ(base64Encode(stored->hash), "5K6eFr96pB7iSAKL9QUQGXseYZ8rI17LMjZQPpJDHtY=");

    EXPECT_TRUE(lock.accepts("S\xC3\xA4ule 7"));
    EXPECT_FALSE(lock.accepts("s\xC3\xA4ule 7")); // one letter in another case
    // A stored hash of the wrong length never matches.
    BlockLock::Password shortened = *stored;
    // The remaining 31 bytes still agree with the derived key, so a comparison that stopped at the
    // shorter length would wrongly accept it.
    shortened.hash.pop_back();
    EXPECT_FALSE(BlockLock(shortened).accepts("S\xC3\xA4ule 7"));
    // A lock of another kind has no password to match, so accepts gives false.
    EXPECT_FALSE(BlockLock::delay(60).accepts(""));
}

// Uses the default random source. Equal passwords must not give equal stored values, or two blocks
// would reveal that they share one; the differing salt is what makes the hashes differ.
TEST(BlockLockTest, EachPasswordLockGetsItsOwnSalt) {
    const auto first = BlockLock::password("same text");
    const auto second = BlockLock::password("same text");
    // Checked first because the lines below dereference the pointer that get returns, which is
    // null for another kind of lock.
    ASSERT_TRUE(first.is<BlockLock::Password>());
    EXPECT_EQ(first.get<BlockLock::Password>()->salt.size(), 16u);
    EXPECT_EQ(first.get<BlockLock::Password>()->hash.size(), 32u);
    EXPECT_NE(first.get<BlockLock::Password>()->salt, second.get<BlockLock::Password>()->salt);
    EXPECT_NE(first.get<BlockLock::Password>()->hash, second.get<BlockLock::Password>()->hash);
}

// The exception has to reach the caller instead of leaving a lock with a predictable salt.
TEST(BlockLockTest, AFailingRandomSourceMakesNoPasswordLock) {
    BlockLock lock = BlockLock::delay(60);
    const auto failing = [](std::span<std::uint8_t>) { throw RandomSourceError(); };
    EXPECT_THROW(lock = BlockLock::password("secret", failing), RandomSourceError);
    // password throws before the assignment takes place, so the variable keeps the lock it had.
    EXPECT_EQ(lock, BlockLock::delay(60));
}

} // namespace
} // namespace halvenmoor
