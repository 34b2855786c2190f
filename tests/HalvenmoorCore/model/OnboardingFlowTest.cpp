#include "HalvenmoorCore/model/OnboardingFlow.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace halvenmoor {
namespace {

using S = OnboardingStep;

// The progress as the user defaults keep it, with a count of writes.
class MemoryProgress : public OnboardingProgress {
  public:
    std::optional<std::string> storedAnswers;
    std::optional<std::string> storedStep;
    int saves = 0;

    std::optional<std::string> answers() const override { return storedAnswers; }
    std::optional<std::string> step() const override { return storedStep; }
    void save(const std::string& answers, std::string_view step) override {
        storedAnswers = answers;
        storedStep = std::string(step);
        ++saves;
    }
    void clear() override {
        storedAnswers.reset();
        storedStep.reset();
    }
};

TEST(OnboardingStepTest, ListsPerAudience) {
    const std::vector<S> me{S::language, S::who,   S::time,           S::age,   S::hours,     S::reckoning,
                            S::days,     S::pulls, S::worseThanDeath, S::goals, S::theReturn, S::reason,
                            S::plan,     S::demo,  S::shield,         S::tryIt, S::done};
    EXPECT_EQ(onboardingSteps(OnboardingAudience::me, true), me);
    EXPECT_EQ(onboardingSteps(OnboardingAudience::me, false), me);
    const auto admin = onboardingSteps(OnboardingAudience::child, true);
    const auto standard = onboardingSteps(OnboardingAudience::child, false);
    EXPECT_EQ(admin.size(), 13u);
    EXPECT_EQ(standard.size(), 12u);
    EXPECT_EQ(admin[6], S::childAccount);
    EXPECT_EQ(standard[5], S::childAge);
    EXPECT_EQ(standard[6], S::childPulls);
    for (std::size_t i = 0; i < onboardingStepCount; ++i) {
        const auto step = static_cast<S>(i);
        EXPECT_EQ(onboardingStepFromRaw(rawValue(step)), step);
    }
    EXPECT_EQ(onboardingStepFromRaw("Done"), std::nullopt);
}

TEST(OnboardingFlowTest, StartsFreshAndMovesOnlyInsideTheList) {
    MemoryProgress progress;
    OnboardingFlow flow(true, &progress);
    EXPECT_EQ(flow.step(), S::language);
    EXPECT_TRUE(flow.forward());
    EXPECT_EQ(flow.answers(), OnboardingAnswers{});
    flow.move(-1);
    EXPECT_EQ(progress.saves, 0) << "a move out of the list writes nothing";
    flow.next();
    EXPECT_EQ(flow.step(), S::who);
    EXPECT_EQ(progress.storedStep, "who");
    flow.move(-1);
    EXPECT_FALSE(flow.forward());
    EXPECT_EQ(flow.step(), S::language);
}

TEST(OnboardingFlowTest, ChoosingAnAudienceDropsTheOtherAudiencesPulls) {
    OnboardingFlow flow(true, nullptr);
    flow.next();
    flow.choose(OnboardingAudience::me);
    EXPECT_EQ(flow.step(), S::time);
    OnboardingAnswers answers = flow.answers();
    answers.pulls = {OnboardingPull::video};
    flow.setAnswers(answers);
    flow.setSkipped({OnboardingPull::video});
    flow.move(-1);
    flow.choose(OnboardingAudience::me);
    EXPECT_EQ(flow.answers().pulls, std::set{OnboardingPull::video}) << "the same audience keeps its pulls";
    EXPECT_TRUE(flow.skipped().empty());
    flow.move(-1);
    flow.choose(OnboardingAudience::child);
    EXPECT_EQ(flow.step(), S::childFigureA);
    EXPECT_TRUE(flow.answers().pulls.empty());
}

TEST(OnboardingFlowTest, LeavingTheChildAgeFillsPullsOnlyWhenNoneWereChosen) {
    struct Case {
        std::int64_t age;
        std::set<OnboardingPull> chosen;
        std::set<OnboardingPull> after;
    };
    using P = OnboardingPull;
    const std::vector<Case> cases{
        {12, {}, {P::adult, P::gambling, P::dating, P::social, P::shorts}},
        {13, {}, {P::adult, P::gambling, P::dating}},
        {8, {P::games}, {P::games}},
    };
    for (const Case& c : cases) {
        OnboardingFlow flow(false, nullptr);
        flow.next();
        flow.choose(OnboardingAudience::child);
        flow.move(3);
        ASSERT_EQ(flow.step(), S::childAge);
        OnboardingAnswers answers = flow.answers();
        answers.childAge = c.age;
        answers.pulls = c.chosen;
        flow.setAnswers(answers);
        flow.next();
        EXPECT_EQ(flow.step(), S::childPulls) << "no account step for a standard user";
        EXPECT_EQ(flow.answers().pulls, c.after) << c.age;
    }
}

TEST(OnboardingFlowTest, ResumesAtTheStoredStepWithTheStoredAnswers) {
    MemoryProgress progress;
    {
        OnboardingFlow flow(true, &progress);
        flow.next();
        flow.choose(OnboardingAudience::me);
        OnboardingAnswers answers = flow.answers();
        answers.goals = {OnboardingGoal::sleep};
        answers.reason = "for my kids";
        flow.setAnswers(answers);
        flow.move(7);
        ASSERT_EQ(flow.step(), S::goals);
    }
    OnboardingFlow resumed(true, &progress);
    EXPECT_EQ(resumed.step(), S::goals);
    EXPECT_EQ(resumed.answers().reason, "for my kids");
    EXPECT_EQ(resumed.answers().goals, std::set{OnboardingGoal::sleep});

    progress.storedStep = "nowhere";
    EXPECT_EQ(OnboardingFlow(true, &progress).step(), S::language);
    progress.storedStep = "childAccount"; // not in the list any more: position 0
    OnboardingFlow lost(false, &progress);
    EXPECT_EQ(lost.step(), S::childAccount);
    lost.next();
    EXPECT_EQ(lost.step(), S::who);
    progress.storedAnswers.reset();
    progress.storedStep = "goals";
    EXPECT_EQ(OnboardingFlow(true, &progress).step(), S::language) << "no answers: a fresh start";
}

TEST(OnboardingFlowTest, StoredAnswersAreHeldToThePickersRanges) {
    struct Case {
        std::string json;
        std::optional<OnboardingAnswers> read;
    };
    auto answers = [](std::int64_t childAge, std::optional<std::int64_t> lockDays, std::int64_t age,
                      std::int64_t hours) {
        OnboardingAnswers a;
        a.childAge = childAge;
        a.lockDays = lockDays;
        a.age = age;
        a.hours = hours;
        return a;
    };
    auto json = [](const std::string& childAge, const std::string& lockDays, const std::string& age,
                   const std::string& hours) {
        return R"({"audience":"me","childAge":)" + childAge + lockDays + R"(,"age":)" + age + R"(,"hours":)" +
               hours + R"(,"pulls":[],"goals":[],"reason":""})";
    };
    const std::vector<Case> cases{
        {json("10", R"(,"lockDays":3)", "25", "4"), answers(10, 3, 25, 4)},
        {json("0", R"(,"lockDays":0)", "200", "-3"), answers(3, std::nullopt, 90, 1)},
        {json("99", R"(,"lockDays":-5)", "1", "1000000"), answers(17, std::nullopt, 10, 14)},
        {json("5", R"(,"lockDays":9223372036854775807)", "30", "2"), answers(5, 5, 30, 2)},
        {json("5", "", "30", "2"), answers(5, std::nullopt, 30, 2)},
        {json("5", "", "30.5", "2"), std::nullopt},
        {R"({"audience":"me"})", std::nullopt},
        {"\xff\xfe garbage", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(storedOnboardingAnswers(c.json), c.read) << c.json;
    }
    MemoryProgress damaged;
    damaged.storedAnswers = "{not json";
    damaged.storedStep = "plan";
    OnboardingFlow flow(true, &damaged);
    EXPECT_EQ(flow.step(), S::language);
    EXPECT_EQ(flow.answers(), OnboardingAnswers{});
}

TEST(OnboardingFlowTest, TheLockEndsAtMostSevenDaysLessASecondAhead) {
    const Date now{1000};
    const std::vector<std::pair<std::int64_t, double>> cases{
        {1, 86400}, {3, 259200}, {5, 432000}, {7, 604799}, {0, 0}, {INT64_MAX, 604799}, {INT64_MIN, 0}};
    for (const auto& [days, seconds] : cases) {
        EXPECT_EQ(onboardingLockEnd(now, days) - now, seconds) << days;
    }
}

TEST(OnboardingFlowTest, ArrivingAtTheDemoAgainPlaysTheFilmAgain) {
    OnboardingFlow flow(true, nullptr);
    flow.next();
    flow.choose(OnboardingAudience::child);
    while (flow.step() != S::demo) {
        flow.next();
    }
    flow.setFilmEnded(true);
    flow.next();
    EXPECT_TRUE(flow.filmEnded()) << "leaving the demo keeps it ended";
    flow.move(-1);
    EXPECT_EQ(flow.step(), S::demo);
    EXPECT_FALSE(flow.filmEnded());
}

TEST(OnboardingFlowTest, PasswordsCountCharactersAsTheUserSeesThem) {
    struct Case {
        std::string password, again;
        bool valid;
    };
    const std::vector<Case> cases{
        {"abcde", "abcde", false},
        {"abcdef", "abcdeg", false},
        {"abcdef", "abcdef", true},
        {"e\u0301e\u0301e\u0301e\u0301e\u0301", "e\u0301e\u0301e\u0301e\u0301e\u0301", false},
        {"\U0001F1EB\U0001F1F7\U0001F1EB\U0001F1F7\U0001F1EB\U0001F1F7abc",
         "\U0001F1EB\U0001F1F7\U0001F1EB\U0001F1F7\U0001F1EB\U0001F1F7abc", true},
    };
    for (const Case& c : cases) {
        OnboardingFlow flow(false, nullptr);
        flow.setPassword(c.password);
        flow.setPasswordAgain(c.again);
        EXPECT_EQ(flow.passwordIsValid(), c.valid) << c.password;
    }
}

TEST(OnboardingFlowTest, DemoPullsAndTheTestFollowTheActivePulls) {
    using P = OnboardingPull;
    OnboardingFlow flow(true, nullptr);
    OnboardingAnswers answers;
    answers.pulls = {P::dating, P::adult, P::news, P::video};
    flow.setAnswers(answers);
    EXPECT_EQ(flow.chosenPulls(), (std::vector{P::video, P::adult, P::news, P::dating}));
    EXPECT_EQ(flow.firstDemoPull(), P::video);
    flow.setSkipped({P::video});
    EXPECT_EQ(flow.activePulls(), (std::vector{P::adult, P::news, P::dating}));
    EXPECT_EQ(flow.firstDemoPull(), P::news);
    EXPECT_FALSE(flow.testPassed(true));
    flow.setSkipped({P::video, P::news});
    EXPECT_EQ(flow.firstDemoPull(), std::nullopt);
    EXPECT_TRUE(flow.testPassed(true)) << "nothing to open: a connected browser will do";
    EXPECT_FALSE(flow.testPassed(false));
    flow.setSkipped({});
    flow.setSawBlock(true);
    EXPECT_TRUE(flow.testPassed(false));
    // A lock would close a browser that isn't connected now, whatever it showed.
    EXPECT_FALSE(flow.testStillPasses(false));
    EXPECT_TRUE(flow.testStillPasses(true));
}

TEST(OnboardingFlowTest, TellsOfRealChangesAndFinishingForgetsTheProgress) {
    MemoryProgress progress;
    OnboardingFlow flow(true, &progress);
    int changes = 0;
    flow.onChange = [&] { ++changes; };
    flow.setTesting(false);
    flow.setAnswers(flow.answers());
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(progress.saves, 1) << "every assignment of the answers saves";
    flow.setPassword("secret1");
    flow.setPasswordAgain("secret1");
    EXPECT_EQ(changes, 2);
    flow.finish();
    EXPECT_EQ(progress.storedAnswers, std::nullopt);
    EXPECT_EQ(progress.storedStep, std::nullopt);
    EXPECT_EQ(flow.password(), "");
    EXPECT_EQ(flow.passwordAgain(), "");
}

} // namespace
} // namespace halvenmoor
