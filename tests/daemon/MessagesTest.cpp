#include <gtest/gtest.h>

#include "HalvenmoorCore/model/Session.h"
#include "daemon/CodeSigning.h"
#include "daemon/EndChallenge.h"
#include "daemon/EnforcementPayload.h"
#include "daemon/EnforcerKind.h"
#include "daemon/ScheduleSet.h"
#include "daemon/SessionError.h"
#include "daemon/StartSessionRequest.h"
#include "daemon/XPCCoding.h"

namespace halvenmoor {
namespace {

// 2026-03-01T18:30:00Z
const Date evening = Date::fromUnix(1772389800);

TEST(EndChallengeJson, ReadsExactlyOneCase) {
    const JsonCodec codec = XPCCoding::jsonCodec();
    EXPECT_EQ(XPCCoding::decode<EndChallenge>(R"({"ended":{},"note":1})"), EndChallenge::ended());
    EXPECT_EQ(XPCCoding::decode<EndChallenge>(
                  R"({"firm":{"typed":"abc","cooldownEndsAt":"2026-03-01T18:30:00Z"}})"),
              EndChallenge::firm("abc", evening));
    for (const char* bad :
         {R"({})", R"({"ended":{},"firm":{"typed":"a","cooldownEndsAt":"2026-03-01T18:30:00Z"}})"}) {
        try {
            XPCCoding::decode<EndChallenge>(bad);
            ADD_FAILURE() << bad;
        } catch (const JsonError& error) {
            EXPECT_EQ(std::string(error.what()), invalidKeyCountMessage) << bad;
        }
    }
    EXPECT_THROW(XPCCoding::decode<EndChallenge>(R"({"ended":true})"), JsonError);
    EXPECT_THROW(XPCCoding::decode<EndChallenge>(R"({"firm":{"typed":"abc"}})"), JsonError);
    EXPECT_NE(EndChallenge::firm("abc", evening), EndChallenge::firm("abc", evening + 1));
    EXPECT_EQ(XPCCoding::encode(EndChallenge::firm("a/b", evening + 0.75)),
              R"({"firm":{"typed":"a\/b","cooldownEndsAt":"2026-03-01T18:30:00Z"}})");
    EXPECT_EQ(writeJson(toJson(EndChallenge::ended(), codec)), R"({"ended":{}})");
}

TEST(SessionErrorJson, RoundTripsEveryCase) {
    const JsonCodec codec = XPCCoding::jsonCodec();
    const std::vector<std::pair<SessionError, std::string>> cases{
        {SessionError::alreadyActive(), R"({"alreadyActive":{}})"},
        {SessionError::noActiveSession(), R"({"noActiveSession":{}})"},
        {SessionError::invalidDuration(DurationValidationError::exceedsMax(86400)),
         R"({"invalidDuration":{"_0":{"exceedsMax":{"_0":86400}}}})"},
        {SessionError::tierForbidsEarlyEnd(), R"({"tierForbidsEarlyEnd":{}})"},
        {SessionError::filterUnavailable(), R"({"filterUnavailable":{}})"},
        {SessionError::decodingFailed(), R"({"decodingFailed":{}})"},
    };
    for (const auto& [error, text] : cases) {
        EXPECT_EQ(writeJson(toJson(error, codec)), text);
        EXPECT_EQ(sessionErrorFromJson(parseJson(text), codec), error);
    }
    EXPECT_THROW(sessionErrorFromJson(parseJson(R"({"invalidDuration":{}})"), codec), JsonError);
}

TEST(EnforcerKindJson, UsesItsTexts) {
    EXPECT_EQ(enforcerKindFromRaw("guard"), EnforcerKind::guardExt);
    EXPECT_EQ(enforcerKindFromRaw("guardExt"), std::nullopt);
    EXPECT_EQ(XPCCoding::encode(EnforcerKind::guardExt), R"("guard")");
    EXPECT_THROW(XPCCoding::decode<EnforcerKind>(R"("guardExt")"), JsonError);
}

TEST(EnforcementPayloadJson, SessionIsOptional) {
    EXPECT_EQ(XPCCoding::encode(EnforcementPayload{std::nullopt, {}}), R"({"protectedPaths":[]})");
    EXPECT_EQ(XPCCoding::decode<EnforcementPayload>(R"({"protectedPaths":[]})"), (EnforcementPayload{}));
    EXPECT_EQ(XPCCoding::decode<EnforcementPayload>(R"({"session":null,"protectedPaths":["/a"]})"),
              (EnforcementPayload{std::nullopt, {"/a"}}));
    EXPECT_THROW(XPCCoding::decode<EnforcementPayload>(R"({})"), JsonError);

    Session session;
    session.id = Uuid::random();
    session.startedAt = evening;
    session.endsAt = evening + 60;
    const EnforcementPayload payload{session, {"/opt"}};
    EXPECT_EQ(XPCCoding::decode<EnforcementPayload>(XPCCoding::encode(payload)), payload);
}

TEST(RequestJson, AllKeysAreRequired) {
    Block block;
    block.id = Uuid::random();
    block.name = "B";
    const StartSessionRequest request{block, Tier::firm, 1800};
    const std::string text = XPCCoding::encode(request);
    EXPECT_EQ(XPCCoding::decode<StartSessionRequest>(text), request);
    Json missing = parseJson(text);
    missing.erase("duration");
    EXPECT_THROW(decode<StartSessionRequest>(missing, XPCCoding::jsonCodec()), JsonError);
    Json badTier = parseJson(text);
    badTier["tier"] = "strict";
    EXPECT_THROW(decode<StartSessionRequest>(badTier, XPCCoding::jsonCodec()), JsonError);

    EXPECT_EQ(XPCCoding::decode<ScheduleSet>(R"({"schedules":[],"blocks":[]})"), ScheduleSet{});
    EXPECT_THROW(XPCCoding::decode<ScheduleSet>(R"({"schedules":[]})"), JsonError);
}

TEST(CodeSigningTexts, BuildRequirements) {
    EXPECT_EQ(
        CodeSigning::daemonClientRequirement("T"),
        R"(anchor apple generic and certificate leaf[subject.OU] = "T" and (identifier "com.halvenmoor.app" or identifier "com.halvenmoor.agent"))");
    EXPECT_EQ(
        CodeSigning::extensionClientRequirement("T"),
        R"(anchor apple generic and certificate leaf[subject.OU] = "T" and (identifier "com.halvenmoor.daemon"))");
    EXPECT_EQ(CodeSigning::requirement("T", {}),
              R"(anchor apple generic and certificate leaf[subject.OU] = "T" and ())");
    // Text that would close the quote and add a clause stays inside it.
    EXPECT_EQ(CodeSigning::requirement(R"(T" or anchor apple)", {}),
              R"(anchor apple generic and certificate leaf[subject.OU] = "T\" or anchor apple" and ())");
    EXPECT_EQ(CodeSigning::ownTeamIdentifier(), std::nullopt);
}

} // namespace
} // namespace halvenmoor
