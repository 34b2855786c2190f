#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "HalvenmoorCore/model/OnboardingAnswers.h"
#include "HalvenmoorCore/model/OnboardingStep.h"
#include "HalvenmoorCore/support/Date.h"

namespace halvenmoor {

// Where the flow keeps its progress between runs: the answers as JSON and
// the step's raw text (the user defaults "onboardingAnswersV2" and
// "onboardingStepV2" in the app).
class OnboardingProgress {
  public:
    virtual ~OnboardingProgress() = default;
    virtual std::optional<std::string> answers() const = 0;
    virtual std::optional<std::string> step() const = 0;
    // Writes the answers, then the step.
    virtual void save(const std::string& answers, std::string_view step) = 0;
    // Forgets both.
    virtual void clear() = 0;
};

// The ranges the flow's pickers offer; stored answers are held to them.
struct OnboardingRanges {
    static constexpr std::int64_t ageLow = 10, ageHigh = 90;
    static constexpr std::int64_t childAgeLow = 3, childAgeHigh = 17;
    static constexpr std::int64_t hoursLow = 1, hoursHigh = 14;
    static constexpr std::int64_t lockDaysHigh = 5;
    static constexpr int reasonLength = 140; // characters as the user sees them
    static constexpr int passwordLength = 6;
};

// Answers read back from storage, held to what the pickers offer: ages and
// hours clamped to their ranges, and lock days of 0 or less read as none
// (more than the longest choice as that choice). None when the bytes don't
// decode as answers.
std::optional<OnboardingAnswers> storedOnboardingAnswers(std::string_view json);

// When a plan lock of `days` set at `now` ends: `days` whole days later, but
// never seven days or more ahead (604,799 s at most), for any `days`.
Date onboardingLockEnd(Date now, std::int64_t days);

// The state of the first-run flow: the answers, the step on screen, the
// direction of the last move and the flags the demo and test steps set. It
// decides which steps an audience has, moves between them and keeps the
// answers and the step in `progress`, so that a flow cut short resumes
// where it stopped. Not thread-safe.
class OnboardingFlow {
  public:
    // Resumes from `progress` when its answers decode (at the stored step, or
    // the first one when the step is unknown), else starts fresh at the first
    // step. `progress` may be null (nothing is kept) and must outlive the flow.
    OnboardingFlow(bool isAdmin, OnboardingProgress* progress);

    // ---- Published state: each setter tells onChange of a real change ----
    const OnboardingAnswers& answers() const { return answers_; }
    // Stores the answers and saves, also when they are unchanged.
    void setAnswers(OnboardingAnswers answers);
    OnboardingStep step() const { return step_; }
    bool forward() const { return forward_; }
    const std::set<OnboardingPull>& skipped() const { return skipped_; }
    void setSkipped(std::set<OnboardingPull> skipped);
    const std::string& password() const { return password_; }
    void setPassword(std::string password);
    const std::string& passwordAgain() const { return passwordAgain_; }
    void setPasswordAgain(std::string password);
    bool filmEnded() const { return filmEnded_; }
    void setFilmEnded(bool ended);
    bool sawBlock() const { return sawBlock_; }
    void setSawBlock(bool saw);
    bool testing() const { return testing_; }
    void setTesting(bool testing);
    bool isAdmin() const { return isAdmin_; }

    // Any published value changed.
    std::function<void()> onChange;

    // ---- Derived ----
    std::vector<OnboardingStep> steps() const { return onboardingSteps(answers_.audience, isAdmin_); }
    // The step's index in steps(); 0 when it isn't there.
    std::size_t position() const;
    bool canContinue() const;
    // At least six characters, typed the same twice.
    bool passwordIsValid() const;
    std::vector<OnboardingPull> chosenPulls() const;
    std::vector<OnboardingPull> activePulls() const;
    std::vector<OnboardingGoal> chosenGoals() const;
    // The first active pull with a sample address.
    std::optional<OnboardingPull> firstDemoPull() const;
    // The block page was seen, or no active pull has a sample address and a
    // browser is connected.
    bool testPassed(bool anyBrowserConnected) const;
    // The test passed and a browser is connected now: a block seen in a
    // browser that hides its private windows since is no pass, since a lock
    // would close it.
    bool testStillPasses(bool anyBrowserConnected) const;

    // ---- Moves ----
    // Fills a child's pulls from the age when leaving the age step with none
    // chosen, then moves one step on.
    void next();
    // Moves by `offset` steps; outside the list nothing changes.
    void move(int offset);
    // Sets the audience (dropping pulls chosen for the other one and every
    // skipped pull) and moves on in the new audience's steps.
    void choose(OnboardingAudience audience);

    // Writes the answers and the step; writes nothing when the answers can't
    // be encoded.
    void save();
    // Forgets the stored progress; the password fields are emptied.
    void finish();

  private:
    template <class T> void assign(T& field, T value);
    void changed();

    OnboardingProgress* progress_;
    OnboardingAnswers answers_;
    OnboardingStep step_ = OnboardingStep::language;
    bool forward_ = true;
    std::set<OnboardingPull> skipped_;
    std::string password_;
    std::string passwordAgain_;
    bool filmEnded_ = false;
    bool sawBlock_ = false;
    bool testing_ = false;
    bool isAdmin_;
};

} // namespace halvenmoor
