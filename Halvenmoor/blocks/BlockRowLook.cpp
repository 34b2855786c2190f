#include "Halvenmoor/blocks/BlockRowLook.h"

#include <algorithm>

#include <QStringList>

#include "Halvenmoor/text/DisplayTexts.h"
#include "Halvenmoor/text/Localized.h"
#include "HalvenmoorCore/web/SitePattern.h"

namespace halvenmoor {

namespace {

QString fromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// Websites go unblocked although the block means to block some now.
bool unreachable(const Block& block, const BlockRowFlags& flags) {
    return flags.blocksNothing && block.blocksSites() && (flags.inSession || flags.isEnforced);
}

QString sitesPart(const Block& block) {
    const BlockedSiteNames texts = blockedSiteNames(block, 2);
    if (texts.count == 0) {
        return {};
    }
    QStringList shown = texts.first;
    if (AppLanguage::shared().current() == AppLanguage::Choice::arabic) {
        for (QString& text : shown) {
            text = QChar(0x2068) + text + QChar(0x2069);
        }
    }
    // The separator is no sentence: it lives in a table of its own.
    const QString joined =
        shown.join(localized(QStringLiteral("list separator"), {}, QStringLiteral("Lists")));
    if (texts.count >= 3) {
        return localized(QStringLiteral("%@ and %lld more"), {joined, static_cast<qint64>(texts.count - 2)});
    }
    return joined;
}

} // namespace

QString blockRowSummary(const Block& block, const BlockRowFlags& flags) {
    if (block.isEmpty()) {
        return localized(QStringLiteral("Nothing to block yet"));
    }
    const bool cantReach = unreachable(block, flags);
    if (block.isSafeSearchOnly()) {
        if (block.isEnabled && flags.isEnforced && !flags.blocksNothing) {
            return localized(QStringLiteral("Always on"));
        }
        if (cantReach) {
            return localized(QStringLiteral("Not active. Connect a browser on Home."));
        }
        return localized(QStringLiteral("Strict search results"));
    }
    if (cantReach) {
        return localized(QStringLiteral("Not blocking websites. Connect a browser on Home."));
    }
    QStringList parts;
    if (block.isEnabled) {
        if (block.lock.kind() == BlockLock::Kind::location) {
            parts.append(flags.isEnforced ? localized(QStringLiteral("Blocked at this location"))
                                          : localized(QStringLiteral("Not blocking at this location")));
        } else {
            parts.append(localized(QStringLiteral("Blocked at all times")));
        }
    }
    if (block.safeSearch) {
        parts.append(localized(QStringLiteral("Strict search results")));
    }
    if (const QString sites = sitesPart(block); !sites.isEmpty()) {
        parts.append(sites);
    }
    if (block.presets.contains(PresetID::adult)) {
        parts.append(localized(QStringLiteral("Adult content")));
    }
    if (!block.apps.empty()) {
        parts.append(localized(QStringLiteral("%lld apps"), {static_cast<qint64>(block.apps.size())}));
    }
    if (block.openLimit) {
        const OpenLimit limit = block.openLimit->clamped();
        parts.append(localized(QStringLiteral("%lld × %lld min a day"),
                               {static_cast<qint64>(limit.opens), static_cast<qint64>(limit.minutes)}));
    }
    return parts.join(QStringLiteral(" · "));
}

BlockRowLook blockRowLook(const Block& block, const BlockRowFlags& flags) {
    BlockRowLook look;
    look.summary = blockRowSummary(block, flags);
    look.summaryWarns = unreachable(block, flags);
    look.switchOn = block.isEnabled || flags.inSession;
    look.switchEnabled = !flags.inSession;
    look.switchLabel = localized(QStringLiteral("Block %@"), {fromStd(block.name)});
    look.onOff = look.switchOn ? localized(QStringLiteral("On")) : localized(QStringLiteral("Off"));
    const bool held = flags.isLocked || flags.inSession;
    if (held) {
        look.lockTitle = localized(QStringLiteral("Locked"));
        look.lockSymbol = QStringLiteral("lock.fill");
    } else {
        look.lockTitle = block.lock.kind() == BlockLock::Kind::none ? localized(QStringLiteral("Unlocked"))
                                                                    : kindName(block.lock);
        look.lockSymbol = QStringLiteral("lock.open");
    }
    look.lockAccent = held;
    look.lockEnabled = !flags.inSession;
    look.lockTooltip = flags.inSession   ? localized(QStringLiteral("A session is using this block"))
                       : !flags.isLocked ? localized(QStringLiteral("Choose a lock"))
                                         : localized(QStringLiteral("See how to unlock"));
    look.accentBorder = flags.inSession || flags.isEnforced;
    return look;
}

} // namespace halvenmoor
