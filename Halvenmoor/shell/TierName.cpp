#include "Halvenmoor/shell/TierName.h"

#include "Halvenmoor/shell/Localized.h"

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
