#include "HalvenmoorCore/control/ControlReport.h"

#include <cmath>
#include <limits>

#include "ControlTestSupport.h"

namespace halvenmoor {
namespace {

using testing::at;
using testing::berlinZone;

const Uuid homeID = *Uuid::parse("11111111-1111-1111-1111-111111111111");
const Uuid gymID = *Uuid::parse("22222222-2222-2222-2222-222222222222");
const std::vector<Place> places = {{gymID, "Gym", 0, 0, 100}, {homeID, "Home", 0, 0, 100}};

std::string text(const JSONValue& value) {
    return ControlReport::text(value);
}

TEST(ControlReportTest, MomentsAreInternetDateTimesInTheZone) {
    const struct {
        Date date;
        std::string zone;
        std::string expected;
    } cases[] = {
        {at("2026-12-02T17:00:00Z"), "Europe/Berlin", "2026-12-02T18:00:00+01:00"},
        {at("2026-06-02T16:00:00Z"), "Europe/Berlin", "2026-06-02T18:00:00+02:00"},
        {at("2026-06-02T16:00:00Z"), "UTC", "2026-06-02T16:00:00Z"},
        {at("2026-06-02T16:00:00Z"), "America/St_Johns", "2026-06-02T13:30:00-02:30"},
        {at("2026-06-02T16:00:00Z"), "Asia/Kolkata", "2026-06-02T21:30:00+05:30"},
        // Whole seconds, the fraction cut off, also before 1970.
        {at("2026-06-02T16:00:00Z") + 0.999, "UTC", "2026-06-02T16:00:00Z"},
        {Date::fromUnix(-0.5), "UTC", "1969-12-31T23:59:59Z"},
        {at("2024-02-29T23:59:59Z"), "UTC", "2024-02-29T23:59:59Z"},
        // The hour the clocks go back is written twice, with two offsets.
        {at("2026-10-25T00:30:00Z"), "Europe/Berlin", "2026-10-25T02:30:00+02:00"},
        {at("2026-10-25T01:30:00Z"), "Europe/Berlin", "2026-10-25T02:30:00+01:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ControlReport::time(c.date, c.zone), c.expected) << c.expected;
    }
    // Moments no one means are still written, never a crash.
    for (const double seconds : {1e300, -1e300, std::nan(""), std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(ControlReport::time(Date{seconds}, "Europe/Berlin").empty());
    }
}

TEST(ControlReportTest, LocksDescribeTheirKindAndNeverTheirSecrets) {
    const std::pair<BlockLock, std::string> cases[] = {
        {BlockLock::none(), R"({"kind":"none"})"},
        {BlockLock::timer(at("2026-12-02T17:00:00Z")),
         R"({"kind":"timer","until":"2026-12-02T18:00:00+01:00"})"},
        {BlockLock::timeRange({22, 0}, {6, 30}, {Weekday::saturday, Weekday::monday}),
         R"({"days":["mon","sat"],"end":"06:30","kind":"time_range","start":"22:00"})"},
        {BlockLock::timeRange({7, 5}, {9, 0}, {}),
         R"({"days":[],"end":"09:00","kind":"time_range","start":"07:05"})"},
        {BlockLock::randomText(ChallengeSpec::standard()), R"({"kind":"random_text"})"},
        {BlockLock::delay(300), R"({"kind":"delay","seconds":300})"},
        {BlockLock::restart("boot"), R"({"kind":"until_restart"})"},
        {BlockLock(BlockLock::Password{Bytes{1, 2}, Bytes{3, 4}}), R"({"kind":"password"})"},
        {BlockLock::location(PlaceMode::only, {homeID, gymID}),
         R"({"kind":"location","mode":"only","places":["Gym","Home"],"where":"only at these places"})"},
        {BlockLock::location(PlaceMode::except, {*Uuid::parse("33333333-3333-3333-3333-333333333333")}),
         R"({"kind":"location","mode":"except","places":[],"where":"everywhere except these places"})"},
    };
    for (const auto& [lock, expected] : cases) {
        EXPECT_EQ(text(ControlReport::lock(lock, places, berlinZone())), expected) << expected;
    }
}

Block block() {
    Block block;
    block.id = *Uuid::parse("aaaaaaaa-0000-4000-8000-00000000000f");
    block.name = "Deep \"Work\"/Focus";
    block.isEnabled = true;
    return block;
}

TEST(ControlReportTest, SummaryAndFullBlock) {
    Block empty = block();
    EXPECT_EQ(
        text(ControlReport::summary(empty, false, places, berlinZone())),
        R"({"adult_sites":false,"app_count":0,"id":"AAAAAAAA-0000-4000-8000-00000000000F","lock":{"kind":"none"},)"
        R"("locked":false,"name":"Deep \"Work\"/Focus","on":true,"safe_search":false,"site_count":0})");
    EXPECT_EQ(
        text(ControlReport::block(empty, false, false, places, berlinZone())),
        R"({"adult_sites":false,"apps":[],"id":"AAAAAAAA-0000-4000-8000-00000000000F","lock":{"kind":"none"},)"
        R"("locked":false,"name":"Deep \"Work\"/Focus","on":true,"safe_search":false,"sites":[]})");

    Block full = block();
    full.websites = {{"b.example", false}, {"a.example/x", true}, {"a.example", false}};
    full.apps = {{"com.example.z", "Zed", std::nullopt}, {"com.example.a", "Alpha", std::nullopt}};
    full.presets = {PresetID::video, PresetID::adult, PresetID::social};
    full.freezesMac = true;
    full.safeSearch = true;
    full.isEnabled = false;
    full.lock = BlockLock::restart("b");
    EXPECT_EQ(text(ControlReport::summary(full, true, places, berlinZone())),
              R"({"adult_sites":true,"app_count":2,"categories":["social","video"],"freezes_mac":true,)"
              R"("id":"AAAAAAAA-0000-4000-8000-00000000000F","lock":{"kind":"until_restart"},"locked":true,)"
              R"("name":"Deep \"Work\"/Focus","on":false,"safe_search":true,"site_count":2})");
    EXPECT_EQ(
        text(ControlReport::block(full, true, true, places, berlinZone())),
        R"({"adult_sites":true,"apps":["Zed","Alpha"],"categories":["social","video"],)"
        R"("exceptions":["a.example/x"],"freezes_mac":true,"id":"AAAAAAAA-0000-4000-8000-00000000000F",)"
        R"("in_session":true,"lock":{"kind":"until_restart"},"locked":true,"name":"Deep \"Work\"/Focus",)"
        R"("on":false,"safe_search":true,"sites":["b.example","a.example"]})");

    Block adultOnly = block();
    adultOnly.presets = {PresetID::adult};
    EXPECT_FALSE(ControlReport::summary(adultOnly, false, {}, berlinZone()).contains("categories"));
    EXPECT_EQ(
        text(ControlReport::removing(ControlReport::summary(adultOnly, false, {}, "UTC"),
                                     {"site_count", "app_count", "id"})),
        R"({"adult_sites":true,"lock":{"kind":"none"},"locked":false,"name":"Deep \"Work\"/Focus","on":true,)"
        R"("safe_search":false})");
}

TEST(ControlReportTest, ChangesListOnlyWhatIsThere) {
    EXPECT_TRUE(ControlReport::changes(ControlMerge{}).empty());
    ControlMerge merge;
    merge.added = {"b.example", "Slack", "SafeSearch"};
    merge.rejected = {{"x", "why x"}, {"*", "why all"}};
    EXPECT_EQ(text(JSONValue(ControlReport::changes(merge))),
              R"({"added":["b.example","Slack","SafeSearch"],"rejected":[{"entry":"x","reason":"why x"},)"
              R"({"entry":"*","reason":"why all"}]})");
    ControlMerge already;
    already.already = {"a.example"};
    EXPECT_EQ(text(JSONValue(ControlReport::changes(already))), R"({"already_there":["a.example"]})");
}

// A list that fits is shown whole; a longer one by its first entries, at
// most a hundred and about 16 KB of them, with its length and a note.
TEST(ControlReportTest, LongListsShowTheirFirstEntriesAndCountThemAll) {
    const auto sites = [](std::size_t count, std::size_t length) {
        std::vector<WebsiteRule> rules;
        for (std::size_t i = 0; i < count; ++i) {
            std::string pattern = "url:" + std::to_string(i) + "-";
            pattern.resize(length, 'x');
            rules.push_back({pattern, false});
        }
        return rules;
    };
    struct Case {
        std::size_t count;
        std::size_t length;
        std::size_t shown; // all of them when equal to count
    };
    const Case cases[] = {
        {ControlReport::shownEntries, 20, ControlReport::shownEntries},
        {ControlReport::shownEntries + 1, 20, ControlReport::shownEntries},
        {40, 4000, 4},
        {1, 4000, 1},
        {3, 20'000, 1}, // the first is always shown
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " of " + std::to_string(c.length));
        Block shown = block();
        shown.websites = sites(c.count, c.length);
        const JSONValue report = ControlReport::block(shown, false, false, {}, "UTC");
        EXPECT_EQ(report.find("sites")->asArray()->size(), c.shown);
        EXPECT_EQ(report.find("sites")->asArray()->front(), JSONValue(shown.websites.front().pattern));
        const bool cut = c.shown < c.count;
        EXPECT_EQ(report.find("sites_total") != nullptr, cut);
        EXPECT_EQ(report.find("note") != nullptr, cut);
        if (cut) {
            EXPECT_EQ(*report.find("sites_total"), JSONValue(static_cast<std::int64_t>(c.count)));
        }
        EXPECT_FALSE(report.find("apps_total"));

        ControlMerge merge;
        for (const WebsiteRule& rule : shown.websites) {
            merge.added.push_back(rule.pattern);
        }
        const JSONObject changes = ControlReport::changes(merge);
        EXPECT_EQ(changes.find("added")->asArray()->size(), c.shown);
        EXPECT_EQ(changes.contains("added_total"), cut);
    }

    // A refused entry is echoed back short, however long it was typed.
    ControlMerge refused;
    refused.rejected = {{std::string(300'000, 'u'), "Too long."}};
    const JSONObject changes = ControlReport::changes(refused);
    const std::string echoed = *changes.find("rejected")->asArray()->front().find("entry")->asString();
    EXPECT_EQ(echoed, std::string(ControlReport::shownCharacters, 'u') + "\u2026");
}

TEST(ControlReportTest, SessionMinutesLeftRoundUpAndRecordMinutesCut) {
    Session session;
    session.blockName = "Work";
    session.tier = Tier::firm;
    session.startedAt = at("2026-06-02T16:00:00Z");
    session.endsAt = at("2026-06-02T17:00:00Z");
    const std::pair<double, std::int64_t> left[] = {{61, 2}, {60, 1}, {30, 1}, {0, 0}, {-500, 0}, {3600, 60}};
    for (const auto& [seconds, minutes] : left) {
        const JSONValue report = ControlReport::session(session, session.endsAt - seconds, berlinZone());
        EXPECT_EQ(*report.find("minutes_left"), JSONValue(minutes)) << seconds;
    }
    EXPECT_EQ(text(ControlReport::session(session, session.startedAt, berlinZone())),
              R"({"block":"Work","ends":"2026-06-02T19:00:00+02:00","minutes_left":60,)"
              R"("started":"2026-06-02T18:00:00+02:00","tier":"firm"})");

    SessionRecord record;
    record.blockName = "Work";
    record.tier = Tier::gentle;
    record.startedAt = at("2026-06-02T16:00:00Z");
    record.endedEarly = true;
    const std::pair<double, std::int64_t> lengths[] = {{119, 1}, {59, 0}, {3599, 59}, {-90, -1}};
    for (const auto& [seconds, minutes] : lengths) {
        record.endedAt = record.startedAt + seconds;
        EXPECT_EQ(*ControlReport::record(record, "UTC").find("minutes"), JSONValue(minutes)) << seconds;
    }
    record.endedAt = record.startedAt + 119;
    EXPECT_EQ(text(ControlReport::record(record, "UTC")),
              R"({"block":"Work","ended":"2026-06-02T16:01:59Z","ended_early":true,"minutes":1,)"
              R"("started":"2026-06-02T16:00:00Z","tier":"gentle"})");
    session.endsAt = Date{1e300};
    EXPECT_EQ(*ControlReport::session(session, session.startedAt, "UTC").find("minutes_left"),
              JSONValue(std::numeric_limits<std::int64_t>::max()));
}

SessionRecord ended(std::string name, Date end, double seconds, bool early = false) {
    SessionRecord record;
    record.blockName = std::move(name);
    record.startedAt = end - seconds;
    record.endedAt = end;
    record.endedEarly = early;
    return record;
}

TEST(ControlReportTest, StatsCountTheIntervalsStartButNotItsEnd) {
    const DateInterval day{at("2026-06-02T00:00:00+02:00"), at("2026-06-03T00:00:00+02:00")};
    const Date noon = at("2026-06-02T12:00:00+02:00");
    EXPECT_EQ(
        text(ControlReport::stats({}, {}, day, berlinZone())),
        R"({"ended_early":0,"focused_minutes":0,"from":"2026-06-02T00:00:00+02:00","minutes_by_block":{},)"
        R"("note":"recently_blocked covers only the last 50 things blocked.","recently_blocked":{},)"
        R"("sessions":0,"to":"2026-06-03T00:00:00+02:00"})");

    const std::vector<SessionRecord> records = {
        ended("Work", day.start, 600), // ends at the start: counted
        ended("Work", day.end, 600),   // ends at the end: not counted
        ended("Work", noon, 90, true), ended("Work", noon + 100, 90), ended("A", noon, 40),
        ended("B", noon, 40),          ended("C", noon, 40, true),
    };
    const std::vector<BlockedEvent> events = {
        {BlockedEvent::Kind::host, "video.example", day.start, std::nullopt},
        {BlockedEvent::Kind::host, "video.example", noon, std::nullopt},
        {BlockedEvent::Kind::app, "com.example.game", noon, std::nullopt},
        {BlockedEvent::Kind::host, "late.example", day.end, std::nullopt},
    };
    const JSONValue stats = ControlReport::stats(records, events, day, berlinZone());
    EXPECT_EQ(*stats.find("sessions"), JSONValue(6));
    EXPECT_EQ(*stats.find("ended_early"), JSONValue(2));
    // 10 + 1.5 + 1.5 + three times 2/3 = 15 minutes in all, each block cut on its own.
    EXPECT_EQ(*stats.find("focused_minutes"), JSONValue(15));
    EXPECT_EQ(text(*stats.find("minutes_by_block")), R"({"A":0,"B":0,"C":0,"Work":13})");
    EXPECT_EQ(text(*stats.find("recently_blocked")), R"({"com.example.game":1,"video.example":2})");

    const JSONValue thirds = ControlReport::stats(
        {ended("A", noon, 40), ended("B", noon, 40), ended("C", noon, 40)}, {}, day, berlinZone());
    EXPECT_EQ(*thirds.find("focused_minutes"), JSONValue(2));
    const JSONValue halves =
        ControlReport::stats({ended("W", noon, 90), ended("W", noon, 90)}, {}, day, berlinZone());
    EXPECT_EQ(text(*halves.find("minutes_by_block")), R"({"W":3})");
    EXPECT_EQ(*halves.find("focused_minutes"), JSONValue(3));
}

TEST(ControlReportTest, TextIsOneValidLine) {
    EXPECT_EQ(ControlReport::text(JSONValue::object({{"b", "x/y\n"}, {"a", std::string("\xFF")}})),
              "{\"a\":\"\xEF\xBF\xBD\",\"b\":\"x/y\\n\"}");
    EXPECT_EQ(ControlReport::text(JSONValue::Array{JSONValue(1), JSONValue(std::nan(""))}), "null");
}

} // namespace
} // namespace halvenmoor
