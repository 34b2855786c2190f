#include "HalvenmoorCore/model/OnboardingAnswers.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HalvenmoorCore/support/Json.h"

namespace halvenmoor {
namespace {

const JsonCodec codec = JsonCodec::reference();

OnboardingAnswers readAnswers(const std::string& text) {
    return decode<OnboardingAnswers>(parseJson(text), codec);
}

TEST(OnboardingAnswersTest, StartValues) {
    const OnboardingAnswers answers;
    EXPECT_EQ(answers.audience, OnboardingAudience::me);
    EXPECT_EQ(answers.childAge, 10);
    EXPECT_EQ(answers.lockDays, 1);
    EXPECT_EQ(answers.age, 25);
    EXPECT_EQ(answers.hours, 4);
    EXPECT_TRUE(answers.pulls.empty());
    EXPECT_TRUE(answers.goals.empty());
    EXPECT_EQ(answers.reason, "");
}

TEST(OnboardingAnswersTest, JsonRoundTripsAndLeavesOutAnAbsentLockDays) {
    OnboardingAnswers answers;
    answers.audience = OnboardingAudience::child;
    answers.childAge = 12;
    answers.lockDays = 5;
    answers.pulls = {OnboardingPull::shorts, OnboardingPull::adult};
    answers.goals = {OnboardingGoal::quran, OnboardingGoal::sleep};
    answers.reason = "more time for \"family\"";

    const auto json = toJson(answers, codec);
    EXPECT_EQ(decode<OnboardingAnswers>(parseJson(writeJson(json)), codec), answers);
    EXPECT_EQ(json["audience"], "child");
    EXPECT_EQ(json["lockDays"], 5);

    answers.lockDays.reset();
    const auto written = toJson(answers, codec);
    EXPECT_FALSE(written.contains("lockDays"));
    EXPECT_EQ(decode<OnboardingAnswers>(written, codec), answers);
}

TEST(OnboardingAnswersTest, MissingOrNullLockDaysReadsAsAbsentNotTheStartValue) {
    const std::string base =
        R"("audience":"me","childAge":10,"age":30,"hours":2,"pulls":[],"goals":[],"reason":"")";
    EXPECT_EQ(readAnswers("{" + base + "}").lockDays, std::nullopt);
    EXPECT_EQ(readAnswers("{" + base + R"(,"lockDays":null})").lockDays, std::nullopt);
    EXPECT_EQ(readAnswers("{" + base + R"(,"lockDays":3})").lockDays, 3);
}

TEST(OnboardingAnswersTest, StrictReadingRefusesBadInputAndKeepsTheOldAnswers) {
    const Json good = toJson(OnboardingAnswers{}, codec);
    std::vector<std::pair<std::string, Json>> cases;
    for (const char* key : {"audience", "childAge", "age", "hours", "pulls", "goals", "reason"}) {
        Json missing = good;
        missing.erase(key);
        cases.emplace_back(std::string("missing ") + key, missing);
        Json null = good;
        null[key] = nullptr;
        cases.emplace_back(std::string("null ") + key, null);
    }
    const std::map<std::string, std::pair<std::string, Json>> wrong{
        {"unknown audience", {"audience", "parent"}},
        {"audience case", {"audience", "Me"}},
        {"unknown pull", {"pulls", Json::array({"social", "reels"})}},
        {"pull not text", {"pulls", Json::array({1})}},
        {"pulls not array", {"pulls", "social"}},
        {"unknown goal", {"goals", Json::array({"Focus"})}},
        {"hours as text", {"hours", "4"}},
        {"age with fraction", {"age", 25.5}},
        {"lockDays as text", {"lockDays", "1"}},
        {"reason as number", {"reason", 0}},
    };
    for (const auto& [name, change] : wrong) {
        Json bad = good;
        bad[change.first] = change.second;
        cases.emplace_back(name, bad);
    }
    cases.emplace_back("array", Json::array());

    OnboardingAnswers kept;
    kept.reason = "kept";
    for (const auto& [name, json] : cases) {
        OnboardingAnswers answers = kept;
        EXPECT_THROW(fromJson(json, answers, codec), JsonError) << name;
        EXPECT_EQ(answers, kept) << name;
    }
}

TEST(OnboardingVocabularyTest, RawValuesAreTheCaseNames) {
    EXPECT_EQ(onboardingPullFromRaw("shorts"), OnboardingPull::shorts);
    for (const char* raw : {"Shorts", "reels", "", "social "}) {
        EXPECT_EQ(onboardingPullFromRaw(raw), std::nullopt) << raw;
    }
    for (const auto pull : allOnboardingPulls) {
        EXPECT_EQ(onboardingPullFromRaw(rawValue(pull)), pull);
    }
    for (const auto goal : allOnboardingGoals) {
        EXPECT_EQ(onboardingGoalFromRaw(rawValue(goal)), goal);
    }
    EXPECT_EQ(rawValue(allOnboardingPulls.front()), "social");
    EXPECT_EQ(rawValue(allOnboardingPulls.back()), "dating");
    EXPECT_EQ(rawValue(allOnboardingGoals.front()), "focus");
    EXPECT_EQ(rawValue(allOnboardingGoals.back()), "health");
    EXPECT_EQ(onboardingAudienceFromRaw("child"), OnboardingAudience::child);
    EXPECT_EQ(onboardingAudienceFromRaw("me"), OnboardingAudience::me);
    EXPECT_EQ(onboardingAudienceFromRaw("you"), std::nullopt);
}

} // namespace
} // namespace halvenmoor
