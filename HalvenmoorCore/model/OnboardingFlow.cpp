#include "HalvenmoorCore/model/OnboardingFlow.h"

#include <algorithm>
#include <exception>

#include "HalvenmoorCore/model/OnboardingPlan.h"
#include "HalvenmoorCore/support/Json.h"
#include "HalvenmoorCore/support/Text.h"

namespace halvenmoor {

std::optional<OnboardingAnswers> storedOnboardingAnswers(std::string_view json) {
    OnboardingAnswers answers;
    try {
        answers = decode<OnboardingAnswers>(parseJson(json), JsonCodec::reference());
    } catch (const std::exception&) {
        return std::nullopt;
    }
    using R = OnboardingRanges;
    answers.age = std::clamp(answers.age, R::ageLow, R::ageHigh);
    answers.childAge = std::clamp(answers.childAge, R::childAgeLow, R::childAgeHigh);
    answers.hours = std::clamp(answers.hours, R::hoursLow, R::hoursHigh);
    if (answers.lockDays && *answers.lockDays <= 0) {
        answers.lockDays.reset();
    } else if (answers.lockDays) {
        answers.lockDays = std::min(*answers.lockDays, R::lockDaysHigh);
    }
    return answers;
}

Date onboardingLockEnd(Date now, std::int64_t days) {
    constexpr std::int64_t day = 86400;
    constexpr std::int64_t cap = 604799;
    // Compared before multiplying, so no count of days can overflow.
    const std::int64_t seconds = days <= 0 ? 0 : days > cap / day ? cap : std::min(days * day, cap);
    return now + static_cast<double>(seconds);
}

OnboardingFlow::OnboardingFlow(bool isAdmin, OnboardingProgress* progress)
    : progress_(progress), isAdmin_(isAdmin) {
    if (progress_ == nullptr) {
        return;
    }
    const auto stored = progress_->answers();
    const auto answers = stored ? storedOnboardingAnswers(*stored) : std::nullopt;
    if (!answers) {
        return;
    }
    if (const auto step = progress_->step()) {
        step_ = onboardingStepFromRaw(*step).value_or(OnboardingStep::language);
    }
    setAnswers(*answers);
}

template <class T> void OnboardingFlow::assign(T& field, T value) {
    if (field == value) {
        return;
    }
    field = std::move(value);
    changed();
}

void OnboardingFlow::changed() {
    if (onChange) {
        onChange();
    }
}

void OnboardingFlow::setAnswers(OnboardingAnswers answers) {
    assign(answers_, std::move(answers));
    save();
}

void OnboardingFlow::setSkipped(std::set<OnboardingPull> skipped) {
    assign(skipped_, std::move(skipped));
}

void OnboardingFlow::setPassword(std::string password) {
    assign(password_, std::move(password));
}

void OnboardingFlow::setPasswordAgain(std::string password) {
    assign(passwordAgain_, std::move(password));
}

void OnboardingFlow::setFilmEnded(bool ended) {
    assign(filmEnded_, ended);
}

void OnboardingFlow::setSawBlock(bool saw) {
    assign(sawBlock_, saw);
}

void OnboardingFlow::setTesting(bool testing) {
    assign(testing_, testing);
}

std::size_t OnboardingFlow::position() const {
    const auto list = steps();
    const auto found = std::find(list.begin(), list.end(), step_);
    return found == list.end() ? 0 : static_cast<std::size_t>(found - list.begin());
}

bool OnboardingFlow::canContinue() const {
    switch (step_) {
    case OnboardingStep::pulls:
    case OnboardingStep::childPulls:
        return !answers_.pulls.empty();
    case OnboardingStep::goals:
        return !answers_.goals.empty();
    default:
        return true;
    }
}

bool OnboardingFlow::passwordIsValid() const {
    return characterCount(password_, OnboardingRanges::passwordLength) >=
               static_cast<std::size_t>(OnboardingRanges::passwordLength) &&
           password_ == passwordAgain_;
}

std::vector<OnboardingPull> OnboardingFlow::chosenPulls() const {
    return {answers_.pulls.begin(), answers_.pulls.end()}; // a set keeps the cases' order
}

std::vector<OnboardingPull> OnboardingFlow::activePulls() const {
    std::vector<OnboardingPull> active;
    for (const OnboardingPull pull : answers_.pulls) {
        if (!skipped_.contains(pull)) {
            active.push_back(pull);
        }
    }
    return active;
}

std::vector<OnboardingGoal> OnboardingFlow::chosenGoals() const {
    return {answers_.goals.begin(), answers_.goals.end()};
}

std::optional<OnboardingPull> OnboardingFlow::firstDemoPull() const {
    for (const OnboardingPull pull : activePulls()) {
        if (demo(pull)) {
            return pull;
        }
    }
    return std::nullopt;
}

bool OnboardingFlow::testPassed(bool anyBrowserConnected) const {
    if (sawBlock_) {
        return true;
    }
    return !firstDemoPull() && anyBrowserConnected;
}

bool OnboardingFlow::testStillPasses(bool anyBrowserConnected) const {
    return anyBrowserConnected && testPassed(anyBrowserConnected);
}

void OnboardingFlow::next() {
    if (step_ == OnboardingStep::childAge && answers_.pulls.empty()) {
        OnboardingAnswers answers = answers_;
        answers.pulls = OnboardingPlan::childPulls(answers.childAge);
        setAnswers(std::move(answers));
    }
    move(1);
}

void OnboardingFlow::move(int offset) {
    const auto list = steps();
    const auto target = static_cast<std::ptrdiff_t>(position()) + offset;
    if (target < 0 || target >= static_cast<std::ptrdiff_t>(list.size())) {
        return;
    }
    assign(forward_, offset > 0);
    const OnboardingStep step = list[static_cast<std::size_t>(target)];
    if (step == OnboardingStep::demo && filmEnded_) {
        // Arriving at the demo again plays the film again.
        setFilmEnded(false);
    }
    assign(step_, step);
    save();
}

void OnboardingFlow::choose(OnboardingAudience audience) {
    OnboardingAnswers answers = answers_;
    if (audience != answers.audience) {
        answers.pulls.clear();
    }
    setSkipped({});
    answers.audience = audience;
    setAnswers(std::move(answers));
    next();
}

void OnboardingFlow::save() {
    if (progress_ == nullptr) {
        return;
    }
    std::string json;
    try {
        json = writeJson(toJson(answers_, JsonCodec::reference()));
    } catch (const std::exception&) {
        return; // what can't be encoded isn't written: the stored progress stays
    }
    progress_->save(json, rawValue(step_));
}

void OnboardingFlow::finish() {
    // The parent's password never outlives the flow.
    setPassword({});
    setPasswordAgain({});
    if (progress_ != nullptr) {
        progress_->clear();
    }
}

} // namespace halvenmoor
