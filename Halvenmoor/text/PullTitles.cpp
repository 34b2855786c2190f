/*
 * Gives the shown title of an onboarding pull by choosing an English text and using it as the key
 * of a table lookup.
 */
#include "Halvenmoor/text/PullTitles.h"

#include "Halvenmoor/text/Localized.h"

namespace halvenmoor {

namespace {

QString englishTitle(OnboardingPull pull) {
    // Each text is both the English wording and the table's key. Changed here but not in the
    // table, it is no longer found, and the title shows in English in every language.
    switch (pull) {
    case OnboardingPull::social:
        return QStringLiteral("Social media");
    case OnboardingPull::video:
        return QStringLiteral("YouTube and streaming");
    case OnboardingPull::shorts:
        return QStringLiteral("Shorts and reels");
    case OnboardingPull::adult:
        return QStringLiteral("Adult sites");
    case OnboardingPull::games:
        return QStringLiteral("Games");
    case OnboardingPull::news:
        return QStringLiteral("Endless news");
    case OnboardingPull::shopping:
        return QStringLiteral("Shopping");
    case OnboardingPull::gambling:
        return QStringLiteral("Gambling");
    case OnboardingPull::dating:
        return QStringLiteral("Dating sites");
    }
    return {};
}

} // namespace

QString pullTitle(OnboardingPull pull) {
    return localized(englishTitle(pull), {}, QStringLiteral("Onboarding"));
}

} // namespace halvenmoor
