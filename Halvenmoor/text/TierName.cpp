/*
 * Words a session tier for display: its name and how such a session can be ended early. The form
 * of tierDescription with a challenge handles the one case that names it and leaves the others to
 * the plain form.
 */
#include "Halvenmoor/text/TierName.h"

#include "Halvenmoor/text/DisplayTexts.h"
#include "Halvenmoor/text/Localized.h"

namespace halvenmoor {

QString tierName(Tier tier) {
    switch (tier) {
    case Tier::gentle:
        return localized(QStringLiteral("Gentle"));
    case Tier::firm:
        return localized(QStringLiteral("Firm"));
    case Tier::locked:
        return localized(QStringLiteral("Locked"));
    }
    return {};
}

QString tierDescription(Tier tier) {
    switch (tier) {
    case Tier::gentle:
        return localized(QStringLiteral("Hold 30 seconds to end early."));
    case Tier::firm:
        return localized(QStringLiteral("Type this block's code or wait 15 minutes. Survives restart."));
    case Tier::locked:
        return localized(QStringLiteral("Cannot be ended. Survives restart. Tools blocked."));
    }
    return {};
}

QString tierDescription(Tier tier, const std::optional<ChallengeSpec>& challenge) {
    // A challenge passed with a gentle or locked tier is ignored, and a firm tier without one gets
    // the general wording.
    if (tier != Tier::firm || !challenge) {
        return tierDescription(tier);
    }
    return localized(QStringLiteral("Type %@ or wait 15 minutes to end early."), {displayText(*challenge)});
}

} // namespace halvenmoor
