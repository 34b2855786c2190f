#include "Halvenmoor/text/GoalTitles.h"

#include "Halvenmoor/text/Localized.h"

namespace halvenmoor {

namespace {

QString englishTitle(OnboardingGoal goal) {
    switch (goal) {
    case OnboardingGoal::focus:
        return QStringLiteral("Focused time");
    case OnboardingGoal::work:
        return QStringLiteral("Work and business");
    case OnboardingGoal::study:
        return QStringLiteral("Study");
    case OnboardingGoal::sleep:
        return QStringLiteral("Sleep");
    case OnboardingGoal::quran:
        return QStringLiteral("Qur'an");
    case OnboardingGoal::salah:
        return QStringLiteral("Salah");
    case OnboardingGoal::family:
        return QStringLiteral("Family");
    case OnboardingGoal::health:
        return QStringLiteral("Health");
    }
    return {};
}

} // namespace

QString goalTitle(OnboardingGoal goal) {
    return localized(englishTitle(goal), {}, QStringLiteral("Onboarding"));
}

QString joinedGoalTitles(const std::vector<OnboardingGoal>& goals) {
    QStringList titles;
    for (const OnboardingGoal goal : goals) {
        titles.append(goalTitle(goal));
    }
    return titles.join(QStringLiteral("  \u00b7  "));
}

} // namespace halvenmoor
