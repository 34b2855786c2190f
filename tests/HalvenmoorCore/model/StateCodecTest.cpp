/*
 * Pins the JSON text of the daemon's state byte for byte, then tests how tolerant and how strict
 * reading it is. One fully filled state and its golden text serve the writing, round-trip, repair
 * and damage tests, so a new field has to be added to both. Missing or null keys take defaults,
 * while malformed input must end in a JsonError and in no other exception. The last test covers
 * the caps on the two history lists, which apply when an entry is appended and not when a file is
 * read.
 */
#include "HalvenmoorCore/model/StateCodec.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/Dates.h"
#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

using testing::at;

// The parse result is dereferenced unchecked, so the text must be a well-formed UUID.
Uuid uuid(const char* text) {
    return *Uuid::parse(text);
}

// With no session running there is no "activeSession" key at all, while empty lists are still
// written as [].
constexpr std::string_view emptyStateBytes =
    R"({"accessibilityGranted":false,"filterAvailable":false,"firedOccurrences":[],"guardAvailable":false,)"
    R"("recentBlocked":[],"recentRecords":[],"scheduledBlocks":[],"schedules":[],"schemaVersion":1})";

// A state with something in every field; identifiers are given in lower
// case and texts hold slashes, so the golden bytes show both conversions.
DaemonState fullState() {
    DaemonState state;
    Session session;
    session.id = uuid("11111111-1111-4111-8111-1111111111aa");
    session.blockID = uuid("22222222-2222-4222-8222-2222222222bb");
    session.blockName = "Deep/Work";
    session.tier = Tier::firm;
    session.startedAt = at("2026-03-01T18:30:00Z");
    session.endsAt = at("2026-03-01T20:30:00Z");
    session.rules.hostRules = {{"example.org", false}, {"news.example.org", true}};
    // Given out of order on purpose of the golden text: there com.apple.Terminal comes first, as
    // the identifiers are written sorted.
    session.rules.bundleIDs = {"org.example.Game", "com.apple.Terminal"};
    session.rules.safeSearch = true;
    session.rules.adult = true;
    session.rules.patterns = {{"example.com/videos", false}};
    session.pendingEnd = PendingEnd{at("2026-03-01T19:00:00Z"), at("2026-03-01T19:15:00Z")};
    session.challenge = ChallengeSpec{ChallengeStyle::words, 5};
    session.ownerUID = 501;
    state.activeSession = session;

    // Friday is listed before Monday here, but the text holds [2,6]: weekdays are written as their
    // raw numbers in ascending order.
    state.schedules = {Schedule{uuid("33333333-3333-4333-8333-3333333333cc"),
                                session.blockID,
                                Tier::locked,
                                {Weekday::friday, Weekday::monday},
                                {9, 0},
                                {17, 0},
                                true}};
    state.guardAvailable = true;
    // One event has a source app and the other has none, so the golden text shows both the
    // "sourceApp" key and its absence.
    state.recentBlocked = {
        BlockedEvent{BlockedEvent::Kind::host, "example.org/feed", at("2026-03-01T18:45:00Z"),
                     "org.chromium.Chromium"},
        BlockedEvent{BlockedEvent::Kind::app, "org.example.Game", at("2026-03-01T18:46:00Z"), std::nullopt},
    };
    state.recentRecords = {SessionRecord{uuid("44444444-4444-4444-8444-4444444444dd"), "Evening",
                                         Tier::gentle, at("2026-02-28T20:00:00Z"), at("2026-02-28T20:40:00Z"),
                                         true, "Stopped at 9/10"}};
    state.accessibilityGranted = true;
    // Apps, icon, lock and challenge are left alone, so the golden text also pins their defaults,
    // such as a challenge of 128 characters.
    Block block;
    block.id = session.blockID;
    block.name = "Deep/Work";
    block.websites = {{"example.org/news", false}};
    block.presets = {PresetID::social};
    block.isEnabled = true;
    state.scheduledBlocks = {block};
    // This map from schedule to date isn't written as an object but as one flat list in which each
    // identifier is followed by its date.
    state.firedOccurrences = {{uuid("33333333-3333-4333-8333-3333333333cc"), at("2026-03-02T09:00:00Z")}};
    return state;
}

// The rules behind these bytes: keys sorted at every level, no spaces, slashes escaped as \/,
// identifiers in upper case, and dates in UTC with whole seconds. A change to any of them alters
// files that have the same content, and this comparison fails.
constexpr std::string_view fullStateBytes =
    R"({"accessibilityGranted":true,)"
    R"("activeSession":{"blockID":"22222222-2222-4222-8222-2222222222BB","blockName":"Deep\/Work",)"
    R"("challenge":{"count":5,"style":"words"},"endsAt":"2026-03-01T20:30:00Z",)"
    R"("id":"11111111-1111-4111-8111-1111111111AA","ownerUID":501,)"
    R"("pendingEnd":{"endsAt":"2026-03-01T19:15:00Z","requestedAt":"2026-03-01T19:00:00Z"},)"
    R"("rules":{"adult":true,"bundleIDs":["com.apple.Terminal","org.example.Game"],"freezesMac":false,)"
    R"("hostRules":[{"host":"example.org","isException":false},{"host":"news.example.org","isException":true}],)"
    R"("patterns":[{"isException":false,"pattern":"example.com\/videos"}],"safeSearch":true},)"
    R"("startedAt":"2026-03-01T18:30:00Z","tier":"firm"},)"
    R"("filterAvailable":false,)"
    R"("firedOccurrences":["33333333-3333-4333-8333-3333333333CC","2026-03-02T09:00:00Z"],)"
    R"("guardAvailable":true,)"
    R"("recentBlocked":[{"at":"2026-03-01T18:45:00Z","identifier":"example.org\/feed","kind":"host",)"
    R"("sourceApp":"org.chromium.Chromium"},{"at":"2026-03-01T18:46:00Z","identifier":"org.example.Game","kind":"app"}],)"
    R"("recentRecords":[{"blockName":"Evening","endedAt":"2026-02-28T20:40:00Z","endedEarly":true,)"
    R"("id":"44444444-4444-4444-8444-4444444444DD","reflection":"Stopped at 9\/10",)"
    R"("startedAt":"2026-02-28T20:00:00Z","tier":"gentle"}],)"
    R"("scheduledBlocks":[{"apps":[],"challenge":{"count":128,"style":"characters"},"freezesMac":false,)"
    R"("icon":"lock","id":"22222222-2222-4222-8222-2222222222BB","isEnabled":true,"lock":{"none":{}},)"
    R"("name":"Deep\/Work","presets":["social"],"safeSearch":false,)"
    R"("websites":[{"isException":false,"pattern":"example.org\/news"}]}],)"
    R"("schedules":[{"blockID":"22222222-2222-4222-8222-2222222222BB","enabled":true,"end":{"hour":17,"minute":0},)"
    R"("id":"33333333-3333-4333-8333-3333333333CC","start":{"hour":9,"minute":0},"tier":"locked","weekdays":[2,6]}],)"
    R"("schemaVersion":1})";

TEST(StateCodecGolden, EmptyState) {
    const std::string bytes = StateCodec::encode(DaemonState::empty());
    EXPECT_EQ(bytes, emptyStateBytes);
    // A second pin on the length: changing the encoder and the literal together still fails here
    // unless the size stays the same.
    EXPECT_EQ(bytes.size(), 191u);
    EXPECT_EQ(StateCodec::decode(bytes), DaemonState::empty());
}

TEST(StateCodecGolden, FullStateAndRoundTrip) {
    const DaemonState state = fullState();
    const std::string bytes = StateCodec::encode(state);
    EXPECT_EQ(bytes, fullStateBytes);
    EXPECT_EQ(StateCodec::decode(bytes), state);
    // Writing what was read gives the same bytes, so a file isn't altered by being loaded and
    // saved again.
    EXPECT_EQ(StateCodec::encode(StateCodec::decode(bytes)), bytes);
    // The session sits between "accessibilityGranted" and "filterAvailable".
    EXPECT_LT(bytes.find("\"accessibilityGranted\""), bytes.find("\"activeSession\""));
    EXPECT_LT(bytes.find("\"activeSession\""), bytes.find("\"filterAvailable\""));

    // Once the session is gone its key must vanish as well, not stay behind as null.
    DaemonState idle = state;
    idle.activeSession.reset();
    EXPECT_EQ(StateCodec::encode(idle).find("activeSession"), std::string::npos);
}

// The boot's anchor is the one key a newer daemon adds: written only when
// there is one, in its sorted place, and read back whole.
TEST(StateCodecGolden, TheBootAnchorIsOneMoreKeyInItsSortedPlace) {
    DaemonState state = fullState();
    state.bootAnchor = BootAnchor{"4f0e0a52-3c1e-4b8e-9a53-1f6c3c2b7d10", at("2026-03-01T08:00:00Z")};
    std::string expected(fullStateBytes);
    // The new key goes right before "filterAvailable", which puts it after "activeSession" and
    // keeps the order sorted. The rest of the golden text stays as it was, so a state without an
    // anchor is written exactly as before.
    expected.insert(expected.find(R"("filterAvailable")"),
                    R"("bootAnchor":{"bootID":"4f0e0a52-3c1e-4b8e-9a53-1f6c3c2b7d10",)"
                    R"("bootedAt":"2026-03-01T08:00:00Z"},)");
    const std::string bytes = StateCodec::encode(state);
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(StateCodec::decode(bytes), state);
    // The anchor may be absent, but one that is present must be whole: here "bootedAt" is missing.
    EXPECT_THROW(StateCodec::decode(R"({"bootAnchor":{"bootID":"x"}})"), JsonError);
}

TEST(StateCodecGolden, AFileWrittenReadsBackEqual) {
    const testing::TempFolder folder;
    const auto path = folder.write("state.json", StateCodec::encode(fullState()));
    EXPECT_EQ(StateCodec::decode(testing::fileContents(path)), fullState());
}

TEST(StateCodecGolden, TextThatIsNotUTF8IsWrittenRepairedAndReadsBack) {
    DaemonState state = fullState();
    // The byte FF can't occur in UTF-8 at all. C3 opens a two-byte sequence, but the bracket after
    // it can't continue one, so only C3 is replaced and the bracket survives.
    state.scheduledBlocks[0].name = "Deep\xFFWork";
    state.recentBlocked[0].identifier = "example.org/\xC3(";
    DaemonState read;
    ASSERT_NO_THROW(read = StateCodec::decode(StateCodec::encode(state)));
    EXPECT_EQ(read.scheduledBlocks[0].name, "Deep\uFFFDWork");
    EXPECT_EQ(read.recentBlocked[0].identifier, "example.org/\uFFFD(");
}

TEST(StateCodecGolden, DatesLoseTheirFraction) {
    DaemonState state = fullState();
    // The fraction is cut off, not rounded: 10:00:00.7 is written as 10:00:00 and not as 10:00:01.
    // A round trip is therefore equal only for dates on a whole second, which is what the full
    // state uses.
    state.activeSession->startedAt = at("2026-03-01T10:00:00Z") + 0.7;
    const std::string bytes = StateCodec::encode(state);
    EXPECT_NE(bytes.find(R"("startedAt":"2026-03-01T10:00:00Z")"), std::string::npos);
    EXPECT_EQ(StateCodec::decode(bytes).activeSession->startedAt, at("2026-03-01T10:00:00Z"));
}

struct TolerantCase {
    std::string json;
    DaemonState expected;
};

TEST(StateCodecReading, MissingAndNullKeysTakeTheDefaults) {
    DaemonState seven;
    seven.schemaVersion = 7;
    DaemonState guarded;
    guarded.guardAvailable = true;
    // A null counts as a missing key, an unknown key is skipped together with what is nested in
    // it, and a higher schema version is read and kept, not refused or reset to 1.
    const std::vector<TolerantCase> cases{
        {"{}", DaemonState::empty()},
        {R"({"recentBlocked":null,"guardAvailable":null})", DaemonState::empty()},
        {R"({"activeSession":null,"firedOccurrences":null,"schemaVersion":null})", DaemonState::empty()},
        {R"({"schemaVersion":7})", seven},
        {R"({"guardAvailable":true,"unknown":{"deep":[1,2]}})", guarded},
        {R"({"firedOccurrences":[]})", DaemonState::empty()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(StateCodec::decode(c.json), c.expected);
    }
    // The version goes back out as it was read, so saving doesn't turn a 7 into a 1. The closing
    // brace in the search text also shows that it is the last key.
    EXPECT_NE(StateCodec::encode(seven).find(R"("schemaVersion":7})"), std::string::npos);
}

TEST(StateCodecReading, FiredOccurrencesArePairs) {
    const auto state = StateCodec::decode(
        R"({"firedOccurrences":["33333333-3333-4333-8333-3333333333cc","2026-03-02T09:00:00Z",)"
        R"("33333333-3333-4333-8333-3333333333CC","2026-03-09T09:00:00Z"]})");
    // The two identifiers differ only in letter case and so are the same key. The later pair
    // replaces the earlier one, which leaves one entry with the date of the 9th.
    ASSERT_EQ(state.firedOccurrences.size(), 1u);
    EXPECT_EQ(state.firedOccurrences.begin()->second, at("2026-03-09T09:00:00Z"));
}

TEST(StateCodecReading, RefusesBadInputWithAJsonError) {
    // The object is left open so that each case below can add what it needs and close it. The
    // first one closes it at once and so lacks "endsAt".
    const std::string session =
        R"({"id":"11111111-1111-4111-8111-1111111111AA","blockID":"22222222-2222-4222-8222-2222222222BB",)"
        R"("blockName":"W","tier":"firm","startedAt":"2026-03-01T18:30:00Z")";
    // Some cases put the fault where nothing else could cause the refusal. The keys "x" and "a"
    // are unknown and would otherwise be skipped, so only the broken UTF-8 and the 50000 levels of
    // nesting can fail there; the depth must be refused before recursion uses up the stack.
    // Numbers must be whole and fit their field: 1.5 and 1e300 fail as a version, -501 and
    // 99999999999 as an owner. A date with a fraction of a second is refused too, although writing
    // merely cuts one off.
    const std::vector<std::string> bad{
        "",
        "   ",
        "[]",
        "null",
        "\"state\"",
        "{",
        R"({"schedules":[)",
        R"({"guardAvailable":"yes"})",
        R"({"guardAvailable":1})",
        R"({"schemaVersion":"1"})",
        R"({"schemaVersion":1.5})",
        R"({"schemaVersion":1e300})",
        R"({"schemaVersion":184467440737095516160})",
        R"({"recentBlocked":{}})",
        R"({"recentBlocked":[{"kind":"web","identifier":"x","at":"2026-03-01T18:30:00Z"}]})",
        R"({"recentRecords":[{"id":"44444444-4444-4444-8444-4444444444DD"}]})",
        R"({"schedules":[{"id":"x"}]})",
        R"({"scheduledBlocks":[{"id":"22222222-2222-4222-8222-2222222222BB","name":"W","presets":["nope"]}]})",
        R"({"scheduledBlocks":[{"name":"W"}]})",
        R"({"firedOccurrences":["33333333-3333-4333-8333-3333333333CC"]})",
        R"({"firedOccurrences":["33333333-3333-4333-8333-3333333333CC","2026-03-02T09:00:00Z","x"]})",
        R"({"firedOccurrences":["33333333-3333-4333-8333-3333333333CC",794052000]})",
        R"({"firedOccurrences":["2026-03-02T09:00:00Z","33333333-3333-4333-8333-3333333333CC"]})",
        R"({"firedOccurrences":{"33333333-3333-4333-8333-3333333333CC":"2026-03-02T09:00:00Z"}})",
        R"({"firedOccurrences":["33333333-3333-4333-8333-3333333333CC","2026-03-02T09:00:00.250Z"]})",
        R"({"activeSession":[]})",
        R"({"activeSession":)" + session + "}}",
        R"({"activeSession":)" + session + R"(,"endsAt":"2026-03-01T20:30:00Z","ownerUID":-501}})",
        R"({"activeSession":)" + session + R"(,"endsAt":"2026-03-01T20:30:00Z","ownerUID":99999999999}})",
        R"({"activeSession":)" + session + R"(,"endsAt":"2026-03-01T20:30:00Z","challenge":"words"}})",
        R"({"activeSession":)" + session + R"(,"endsAt":"10000-01-01T00:00:00Z"}})",
        "{\"accessibilityGranted\":false} trailing",
        "{\"x\":\"\xff\xfe\"}",
        std::string(100000, '[') + std::string(100000, ']'),
        "{\"a\":" + std::string(50000, '[') + std::string(50000, ']') + "}",
    };
    for (const auto& bytes : bad) {
        // The trace is cut short because the nested inputs run to as many as 200000 characters.
        SCOPED_TRACE(bytes.substr(0, 160));
        EXPECT_THROW(StateCodec::decode(bytes), JsonError);
    }
}

// Every prefix and every single-byte change of a real file either reads or
// fails with a JsonError; nothing else escapes.
TEST(StateCodecReading, DamagedCopiesOfARealFileNeverCrash) {
    const std::string bytes = StateCodec::encode(fullState());
    // Only JsonError is swallowed. Any other exception leaves the lambda and fails the test.
    auto tryDecode = [](const std::string& input) {
        try {
            StateCodec::decode(input);
        } catch (const JsonError&) {
        }
    };
    // The loop stops one short of the full length. Each shorter copy lacks at least the last brace
    // and so must be refused, the empty one included.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        EXPECT_THROW(StateCodec::decode(bytes.substr(0, length)), JsonError) << length;
    }
    // Unlike a cut, a changed byte can leave valid text, such as another digit in a number or
    // another letter in a name. So reading may succeed here, and only the kind of failure is
    // tested.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        for (const char replacement : {'"', '0', '9', '{', ']', ',', 'x', '\xff', '\0'}) {
            std::string changed = bytes;
            changed[i] = replacement;
            EXPECT_NO_FATAL_FAILURE(tryDecode(changed));
        }
    }
}

TEST(DaemonStateCaps, KeepTheNewestEntries) {
    // The number goes into both the name and the date, so the first and last entries show which
    // ones were dropped.
    auto event = [](int n) {
        return BlockedEvent{BlockedEvent::Kind::app, "app." + std::to_string(n), Date{double(n)},
                            std::nullopt};
    };
    DaemonState state;
    // One more than the cap of 50: the first event falls out and 2 to 51 remain, oldest first.
    for (int n = 1; n <= 51; ++n) {
        state.appendBlocked(event(n));
    }
    ASSERT_EQ(state.recentBlocked.size(), 50u);
    EXPECT_EQ(state.recentBlocked.front(), event(2));
    EXPECT_EQ(state.recentBlocked.back(), event(51));

    // A file with 60 entries is read whole; the next append keeps the newest 50.
    Json sixty = Json::array();
    for (int n = 1; n <= 60; ++n) {
        sixty.push_back(toJson(event(n), StateCodec::jsonCodec()));
    }
    auto read = StateCodec::decode(writeJson(Json::object({{"recentBlocked", sixty}})));
    EXPECT_EQ(read.recentBlocked.size(), 60u);
    // Appending to 60 entries makes 61. The oldest 11 go in one step, not just one, which leaves
    // 12 to 61.
    read.appendBlocked(event(61));
    ASSERT_EQ(read.recentBlocked.size(), 50u);
    EXPECT_EQ(read.recentBlocked.front(), event(12));
    EXPECT_EQ(read.recentBlocked.back(), event(61));

    auto record = [](int n) {
        return SessionRecord{
            Uuid{},      "Block " + std::to_string(n), Tier::gentle, Date{double(n)}, Date{double(n)}, false,
            std::nullopt};
    };
    // Session records have a cap of their own: of 201 appended, the first is dropped and 200 are
    // kept.
    for (int n = 1; n <= 201; ++n) {
        state.appendRecord(record(n));
    }
    ASSERT_EQ(state.recentRecords.size(), 200u);
    EXPECT_EQ(state.recentRecords.front(), record(2));
    EXPECT_EQ(state.recentRecords.back(), record(201));
}

} // namespace
} // namespace halvenmoor
