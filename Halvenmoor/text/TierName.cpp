#include "Halvenmoor/text/TierName.h"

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

} // namespace halvenmoor
