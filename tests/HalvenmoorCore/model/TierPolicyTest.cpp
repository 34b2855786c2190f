/*
 * Pins the rules of the three tiers: which session lengths are accepted, what each tier permits,
 * and how a refusal is written as JSON. The lengths are tested as a table around each limit, in
 * seconds. The JSON test runs both ways, from error to text and back, and then tries text that
 * must be refused.
 */
#include "HalvenmoorCore/model/TierPolicy.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HalvenmoorCore/support/Json.h"

namespace halvenmoor {
namespace {

// An empty expected value means that the length is accepted.
struct DurationCase {
    Tier tier;
    double duration;
    bool guardAvailable;
    std::optional<DurationValidationError> expected;
};

TEST(TierPolicyValidate, BoundaryTable) {
    using E = DurationValidationError;
    const double day = 86400;
    const double week = 604800;
    // Both limits are inclusive: 60 and the tier's maximum pass, 59 and one second over fail. The
    // error for a length over the limit carries that limit, not the length asked for, so 8 days
    // locked reports a week. NaN must come out as too short, yet a plain test for less than 60 is
    // false for NaN, as is every ordered comparison with it; the lower limit has to be tested in a
    // way that NaN fails.
    const std::vector<DurationCase> cases{
        {Tier::gentle, 59, false, E::tooShort()},
        {Tier::gentle, 60, false, std::nullopt},
        {Tier::gentle, day, false, std::nullopt},
        {Tier::gentle, day + 1, false, E::exceedsMax(day)},
        {Tier::firm, 59, false, E::tooShort()},
        {Tier::firm, 60, false, std::nullopt},
        {Tier::firm, day, false, std::nullopt},
        {Tier::firm, day + 1, false, E::exceedsMax(day)},
        // The length problems are reported before the missing guard.
        {Tier::locked, 30, false, E::tooShort()},
        {Tier::locked, 8 * day, false, E::exceedsMax(week)},
        {Tier::locked, 7200, false, E::guardRequired()},
        {Tier::locked, 7200, true, std::nullopt},
        {Tier::locked, week, true, std::nullopt},
        {Tier::locked, week + 1, true, E::exceedsMax(week)},
        {Tier::locked, 60, true, std::nullopt},
        {Tier::locked, 59, true, E::tooShort()},
        // Lengths no clock gives must not slip through every comparison.
        {Tier::gentle, std::numeric_limits<double>::quiet_NaN(), false, E::tooShort()},
        {Tier::locked, std::numeric_limits<double>::quiet_NaN(), true, E::tooShort()},
        {Tier::gentle, std::numeric_limits<double>::infinity(), false, E::exceedsMax(day)},
        {Tier::gentle, -std::numeric_limits<double>::infinity(), false, E::tooShort()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.tier)) + " " + std::to_string(c.duration) +
                     (c.guardAvailable ? " with guard" : " without guard"));
        EXPECT_EQ(TierPolicy::validate(c.duration, c.tier, c.guardAvailable), c.expected);
    }
}

TEST(TierPolicyTable, PoliciesAndConstants) {
    const auto& gentle = TierPolicy::policy(Tier::gentle);
    const auto& firm = TierPolicy::policy(Tier::firm);
    const auto& locked = TierPolicy::policy(Tier::locked);
    EXPECT_EQ(gentle.tier, Tier::gentle);
    EXPECT_EQ(firm.tier, Tier::firm);
    EXPECT_EQ(locked.tier, Tier::locked);

    EXPECT_EQ(gentle.endMethods, std::vector{EndMethod::holdToEnd(30)});
    // Vectors compare in order, so this fixes the typed challenge ahead of the cooldown as well as
    // the two methods themselves.
    EXPECT_EQ(firm.endMethods, (std::vector{EndMethod::typedChallenge(), EndMethod::cooldown(15)}));
    EXPECT_TRUE(locked.endMethods.empty());
    // Two end methods are equal only if both the kind and the number match; a cooldown of 15 isn't
    // a hold of 15.
    EXPECT_NE(EndMethod::holdToEnd(30), EndMethod::holdToEnd(31));
    EXPECT_NE(EndMethod::cooldown(15), EndMethod::holdToEnd(15));

    // In these vectors the tiers stand in the order gentle, firm, locked.
    EXPECT_EQ((std::vector{gentle.survivesReboot, firm.survivesReboot, locked.survivesReboot}),
              (std::vector{false, true, true}));
    EXPECT_EQ((std::vector{gentle.allowsUninstall, firm.allowsUninstall, locked.allowsUninstall}),
              (std::vector{true, false, false}));
    EXPECT_EQ((std::vector{gentle.blocksSystemTools, firm.blocksSystemTools, locked.blocksSystemTools}),
              (std::vector{false, false, true}));
    EXPECT_EQ((std::vector{gentle.requiresGuard, firm.requiresGuard, locked.requiresGuard}),
              (std::vector{false, false, true}));
    EXPECT_EQ((std::vector{gentle.maxDuration, firm.maxDuration, locked.maxDuration}),
              (std::vector{86400.0, 86400.0, 604800.0}));
    EXPECT_EQ(TierPolicy::minimumDuration, 60);

    // A locked session of exactly 8 hours needs no extra confirmation; one minute more does.
    EXPECT_FALSE(gentle.confirmationThreshold);
    EXPECT_FALSE(firm.confirmationThreshold);
    // This has to stop the test when the threshold is absent, as the next lines dereference it.
    ASSERT_TRUE(locked.confirmationThreshold);
    EXPECT_FALSE(8 * 3600 > *locked.confirmationThreshold);
    EXPECT_TRUE(8 * 3600 + 60 > *locked.confirmationThreshold);

    const auto& tools = TierPolicy::lockedSystemToolBundleIDs();
    EXPECT_EQ(tools, (std::set<std::string>{"com.apple.Terminal", "com.googlecode.iterm2",
                                            "com.apple.ActivityMonitor", "com.apple.systempreferences",
                                            "com.apple.Console", "com.apple.ScriptEditor2"}));
    // The lookup is exact, letter case included.
    EXPECT_FALSE(tools.contains("com.apple.terminal"));
}

TEST(DurationValidationErrorJson, TaggedForms) {
    using E = DurationValidationError;
    const auto codec = JsonCodec::iso();
    // Each error is an object with one key that names it. A limit sits inside under "_0", and a
    // whole number is written without a decimal point.
    const std::vector<std::pair<E, std::string>> forms{
        {E::tooShort(), R"({"tooShort":{}})"},
        {E::exceedsMax(86400), R"({"exceedsMax":{"_0":86400}})"},
        {E::exceedsMax(0.5), R"({"exceedsMax":{"_0":0.5}})"},
        {E::guardRequired(), R"({"guardRequired":{}})"},
    };
    for (const auto& [error, text] : forms) {
        SCOPED_TRACE(text);
        EXPECT_EQ(writeJson(toJson(error, codec)), text);
        EXPECT_EQ(decode<E>(parseJson(text), codec), error);
    }
    EXPECT_NE(E::exceedsMax(86400), E::exceedsMax(604800));
    EXPECT_EQ(E::tooShort(), E::tooShort());
    // Only known keys are counted, so an extra unknown one does no harm beside "guardRequired".
    EXPECT_EQ(decode<E>(parseJson(R"({"guardRequired":{},"other":1})"), codec), E::guardRequired());

    // Two known keys, no key and only an unknown key all fail the same count, so they give the
    // same message.
    for (const char* text : {R"({"exceedsMax":{"_0":3600},"tooShort":{}})", "{}", R"({"other":{}})"}) {
        SCOPED_TRACE(text);
        // The message is part of what is tested, hence the catch by hand. The failure in the try
        // block is reached only if the text was read after all.
        try {
            decode<E>(parseJson(text), codec);
            ADD_FAILURE() << "read";
        } catch (const JsonError& error) {
            EXPECT_STREQ(error.what(), "Invalid number of keys found, expected one.");
        }
    }
    // Here the count is right but the content is wrong, or the root is no object. Only the error
    // type is fixed for these, not the wording.
    for (const char* text : {R"({"exceedsMax":{}})", R"({"exceedsMax":{"_0":"3600"}})",
                             R"({"exceedsMax":3600})", R"({"tooShort":[]})", "[]", "null"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(decode<E>(parseJson(text), codec), JsonError);
    }
}

} // namespace
} // namespace halvenmoor
