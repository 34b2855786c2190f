/*
 * Turns an onboarding pull into its shown title and description. A switch picks the English text,
 * which then serves as the key of a lookup, so the wording is that of the current language. The
 * adult pull's description takes a path of its own, because its sentence carries a count.
 */
#include "Halvenmoor/text/PullTexts.h"

#include "Halvenmoor/text/Formatters.h"
#include "Halvenmoor/text/Localized.h"
#include "HalvenmoorCore/web/Presets.h"

namespace halvenmoor {

namespace {

const QString onboardingTable = QStringLiteral("Onboarding");

QString englishTitle(OnboardingPull pull) {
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
    // Reached by a value that no case names. Without a default case, compilers can warn about an
    // enumerator left out.
    return {};
}

QString englishDetail(OnboardingPull pull) {
    switch (pull) {
    case OnboardingPull::social:
        return QStringLiteral("Closed in your connected browsers.");
    case OnboardingPull::video:
        return QStringLiteral("YouTube and the streaming sites are closed.");
    case OnboardingPull::shorts:
        return QStringLiteral("Shorts, reels and TikTok are gone. The rest of YouTube and Instagram stays.");
    case OnboardingPull::adult:
        // No fixed text here: pullDetail sends this pull to adultPullDetail before it asks this
        // switch.
        return {};
    case OnboardingPull::games:
        return QStringLiteral("Game sites are closed. You can add game apps too.");
    case OnboardingPull::news:
        return QStringLiteral("The endless feeds are closed.");
    case OnboardingPull::shopping:
        return QStringLiteral("The big shops are closed.");
    case OnboardingPull::gambling:
        return QStringLiteral("Betting sites are closed.");
    case OnboardingPull::dating:
        return QStringLiteral("Dating sites are closed.");
    }
    return {};
}

} // namespace

QString pullTitle(OnboardingPull pull) {
    return localized(englishTitle(pull), {}, onboardingTable);
}

QString pullDetail(OnboardingPull pull) {
    if (pull == OnboardingPull::adult) {
        return adultPullDetail(Presets::count(PresetID::adult));
    }
    return localized(englishDetail(pull), {}, onboardingTable);
}

QString adultPullDetail(std::size_t sites) {
    // The count goes in as a formatted text for "%@", since a TextArgument number is written
    // without grouping. TextTable::select therefore sees no number, and a plural entry for this
    // key would take its "other" form.
    return localized(QStringLiteral("%@ sites blocked, names hidden, and SafeSearch on."),
                     {formattedInteger(static_cast<qint64>(sites))}, onboardingTable);
}

} // namespace halvenmoor
