/*
 * Checks sessions, blocked events and finished session records in their JSON form, along with the
 * questions a session answers about time and owner. Most cases start from one minimal session
 * object and add, remove or replace a single key, so a failure points to that key. Optional keys
 * may be absent or null, but a value that is present must have the right type. The time and owner
 * checks work on a decoded session and compare it with moments and user ids handed in by the test.
 */
#include "HalvenmoorCore/model/Session.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HalvenmoorCore/model/BlockedEvent.h"
#include "HalvenmoorCore/model/SessionRecord.h"
#include "HalvenmoorCore/support/Json.h"

namespace halvenmoor {
namespace {

const JsonCodec sessionCodec = JsonCodec::iso();

// Holds just the required keys. Each call parses a new object, so a test can change its copy
// without affecting the others.
Json minimalSessionJson() {
    return parseJson(
        R"({"id":"5e55104e-0000-4000-8000-000000000001","blockID":"B10C0000-0000-4000-8000-000000000002",)"
        R"("blockName":"Work","tier":"firm","startedAt":"2026-03-01T10:00:00Z",)"
        R"("endsAt":"2026-03-01T11:00:00Z"})");
}

TEST(SessionJson, SixRequiredKeysGiveTheDefaults) {
    const auto session = decode<Session>(minimalSessionJson(), sessionCodec);
    // The id was read in lower case; its text form is in capitals.
    EXPECT_EQ(session.id.text(), "5E55104E-0000-4000-8000-000000000001");
    EXPECT_EQ(session.blockName, "Work");
    EXPECT_EQ(session.tier, Tier::firm);
    EXPECT_TRUE(session.rules.isEmpty());
    EXPECT_EQ(session.rules, RuleSnapshot{});
    EXPECT_FALSE(session.pendingEnd);
    EXPECT_EQ(session.challenge, ChallengeSpec::standard());
    EXPECT_FALSE(session.ownerUID);
    EXPECT_DOUBLE_EQ(session.duration(), 3600);

    // Written back: no "pendingEnd", no "ownerUID".
    const Json written = toJson(session, sessionCodec);
    // Unset optionals are left out, not written as null.
    EXPECT_FALSE(written.contains("pendingEnd"));
    EXPECT_FALSE(written.contains("ownerUID"));
    EXPECT_EQ(decode<Session>(written, sessionCodec), session);

    // Null in an optional key must give the same session as leaving the key out.
    Json nulls = minimalSessionJson();
    for (const char* key : {"rules", "pendingEnd", "challenge", "ownerUID"}) {
        nulls[key] = nullptr;
    }
    EXPECT_EQ(decode<Session>(nulls, sessionCodec), session);
}

TEST(SessionJson, RefusesMissingOrMistypedKeys) {
    for (const char* key : {"id", "blockID", "blockName", "tier", "startedAt", "endsAt"}) {
        SCOPED_TRACE(key);
        Json missing = minimalSessionJson();
        missing.erase(key);
        EXPECT_THROW(decode<Session>(missing, sessionCodec), JsonError);
    }
    // The tolerant keys are tolerant of absence only.
    for (const auto& [key, bad] : std::vector<std::pair<std::string, Json>>{
             {"challenge", Json("characters")},
             {"challenge", Json::object({{"style", "characters"}})},
             {"rules", Json::array()},
             {"rules", Json::object({{"bundleIDs", "com.example"}})},
             {"pendingEnd", Json::object({{"requestedAt", "2026-03-01T10:10:00Z"}})},
             {"ownerUID", Json(-1)},
             {"ownerUID", Json(4294967296LL)},
             {"ownerUID", Json(1.5)},
             {"ownerUID", Json("501")},
             {"startedAt", Json("2026-03-01T10:00:00.500Z")},
             {"startedAt", Json(794052000)},
             {"tier", Json("strict")},
         }) {
        SCOPED_TRACE(key + " = " + writeJson(bad));
        Json wrong = minimalSessionJson();
        wrong[key] = bad;
        EXPECT_THROW(decode<Session>(wrong, sessionCodec), JsonError);
    }
}

TEST(SessionRules, RemainingExpiryAndOwner) {
    auto session = decode<Session>(minimalSessionJson(), sessionCodec);
    const Date endsAt = session.endsAt;
    EXPECT_DOUBLE_EQ(session.remaining(endsAt - 90), 90);
    // After the end the remaining time is 0, not negative.
    EXPECT_DOUBLE_EQ(session.remaining(endsAt + 1), 0);
    // The end itself already counts as expired, in line with 0 s remaining at that moment.
    EXPECT_TRUE(session.isExpired(endsAt));
    EXPECT_FALSE(session.isExpired(endsAt - 1));

    struct UidCase {
        std::optional<std::uint32_t> owner;
        std::optional<std::uint32_t> asked;
        bool applies;
    };
    // A session without an owner applies to everyone, even when no user is given. One owned by 501
    // applies to 501 and to user 0, but not to 502 or to an unknown user.
    for (const auto& c : std::vector<UidCase>{{std::nullopt, 501, true},
                                              {std::nullopt, std::nullopt, true},
                                              {std::nullopt, 0, true},
                                              {501, 501, true},
                                              {501, 0, true},
                                              {501, 502, false},
                                              {501, std::nullopt, false}}) {
        session.ownerUID = c.owner;
        EXPECT_EQ(session.applies(c.asked), c.applies)
            << "owner " << c.owner.value_or(-1) << " asked " << c.asked.value_or(-1);
    }
}

TEST(SessionEquality, IncludesTheWholeSnapshot) {
    auto a = decode<Session>(minimalSessionJson(), sessionCodec);
    a.rules.hostRules = {{"example.org", false}, {"news.example.org", true}};
    // A full copy, so the changes to `b` below leave `a` as it was.
    auto b = a;
    EXPECT_EQ(a, b);
    // One flag deep inside the rules is enough to make the sessions differ.
    b.rules.hostRules[1].isException = false;
    EXPECT_NE(a, b);
    // Starts again from an equal copy, so that the pending end is the only difference.
    b = a;
    b.pendingEnd = PendingEnd{a.startedAt, a.startedAt + 900};
    EXPECT_NE(a, b);
}

TEST(BlockedEventJson, KindsAndOptionalSource) {
    const auto host = decode<BlockedEvent>(
        parseJson(
            R"({"kind":"host","identifier":"example.org","at":"2026-03-01T10:00:00Z","sourceApp":"org.b"})"),
        sessionCodec);
    EXPECT_EQ(host.kind, BlockedEvent::Kind::host);
    EXPECT_EQ(host.sourceApp, "org.b");
    const auto app = decode<BlockedEvent>(
        parseJson(R"({"kind":"app","identifier":"org.game","at":"2026-03-01T10:00:00Z"})"), sessionCodec);
    EXPECT_EQ(app.kind, BlockedEvent::Kind::app);
    // The missing source stays unset, and the text written below has no key for it.
    EXPECT_FALSE(app.sourceApp);
    EXPECT_EQ(writeJson(toJson(app, sessionCodec), {.sortKeys = true}),
              R"({"at":"2026-03-01T10:00:00Z","identifier":"org.game","kind":"app"})");

    // Kinds are matched exactly, so "Host" fails like the unknown "web". The source may be
    // missing, but a number in its place is refused.
    for (const char* text :
         {R"({"kind":"web","identifier":"x","at":"2026-03-01T10:00:00Z"})",
          R"({"kind":"Host","identifier":"x","at":"2026-03-01T10:00:00Z"})",
          R"({"kind":1,"identifier":"x","at":"2026-03-01T10:00:00Z"})",
          R"({"kind":"app","at":"2026-03-01T10:00:00Z"})", R"({"kind":"app","identifier":"x"})",
          R"({"kind":"app","identifier":"x","at":"2026-03-01T10:00:00Z","sourceApp":7})"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(decode<BlockedEvent>(parseJson(text), sessionCodec), JsonError);
    }
}

TEST(SessionRecordJson, RequiredKeysAndOptionalReflection) {
    // `Date` counts seconds from the start of 2001 in UTC: 794052000 is written below as 10:00 on
    // 2026-03-01, and 3600 more gives 11:00.
    const SessionRecord record{*Uuid::parse("5E55104E-0000-4000-8000-000000000001"),
                               "Work",
                               Tier::locked,
                               Date{794052000},
                               Date{794055600},
                               true,
                               std::nullopt};
    // The unset reflection is left out of the text, and the loop below leaves it out of the
    // required keys.
    const Json json = toJson(record, sessionCodec);
    EXPECT_EQ(
        writeJson(json, {.sortKeys = true}),
        R"({"blockName":"Work","endedAt":"2026-03-01T11:00:00Z","endedEarly":true,)"
        R"("id":"5E55104E-0000-4000-8000-000000000001","startedAt":"2026-03-01T10:00:00Z","tier":"locked"})");
    EXPECT_EQ(decode<SessionRecord>(json, sessionCodec), record);
    for (const char* key : {"id", "blockName", "tier", "startedAt", "endedAt", "endedEarly"}) {
        SCOPED_TRACE(key);
        Json missing = json;
        missing.erase(key);
        EXPECT_THROW(decode<SessionRecord>(missing, sessionCodec), JsonError);
    }
    Json reflected = json;
    reflected["reflection"] = "Calm";
    EXPECT_EQ(decode<SessionRecord>(reflected, sessionCodec).reflection, "Calm");
}

} // namespace
} // namespace halvenmoor
