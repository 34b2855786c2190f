#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "Halvenmoor/notch/NotchModel.h"
#include "Halvenmoor/notch/NotchPulse.h"
#include "Halvenmoor/ui/ProgressRing.h"
#include "HalvenmoorCore/model/BlockedEvent.h"
#include "HalvenmoorCore/model/Session.h"
#include "HalvenmoorCore/model/Tier.h"
#include "HalvenmoorCore/model/Verse.h"
#include "HalvenmoorCore/stores/OpenDecisions.h"
#include "platform/browser/BrowserClosing.h"

namespace halvenmoor {

// The island's fixed inks: it is always drawn dark.
enum class IslandInk {
    text,      // white at 0.95
    secondary, // white at 0.62
    faint,     // white at 0.4
    quiet,     // white at 0.12: tracks and quiet backgrounds
    black,
    accent,
    amber,
    red,
};

struct ClockValue {
    double remaining = 0; // seconds
    bool urgent = false;
    bool operator==(const ClockValue&) const = default;
};

// The two wings beside the notch; a wing without data shows nothing.
struct CompactRow {
    std::optional<RingValue> ring;
    std::optional<ClockValue> clock;
    bool operator==(const CompactRow&) const = default;
};

// The footer line of the expanded session: what was blocked.
struct BlockedSummary {
    std::int64_t count = 0; // 0: "Nothing blocked yet"
    QString label;
    QString newest; // the newest entry's name
    bool operator==(const BlockedSummary&) const = default;
};

struct SessionCard {
    QString blockName;
    std::optional<Tier> tier;
    double progress = 0;
    bool urgent = false;
    double remaining = 0;
    QString length; // "of 25 min"
    std::optional<Verse> verse;
    QString verseSource;         // looked up
    bool englishLine = true;     // the verse's English, left out in Arabic
    bool sourceTrailing = false; // in Arabic
    BlockedSummary blocked;
    bool hold = false; // a gentle session ends with the hold
};

struct IdleCard {
    QString title;
    QString detail;
    bool start = false; // "Start" (prominent), else "Open"
    QString button;
};

struct PassCard {
    Uuid blockID;
    RingValue ring;
    ClockValue clock;
    QString title;
    QString detail;
    QString button; // ends the pass now
};

struct ClosingCard {
    Browser browser;
    double ring = 0;
    long long seconds = 0;
    QString title;
    QString detail;
    std::optional<QString> button; // only a browser that can be connected has one
};

// One line of text on a card.
struct CardLine {
    enum class Style {
        title,      // 13 semibold, 0.95
        pairTitle,  // 13 semibold, 0.95, up to two lines
        detail,     // 11, 0.62, up to two lines
        detailLine, // 11, 0.62, one line
        caption,    // 11 medium, 0.62
        struck,     // 13 semibold, 0.95, struck through, one line
        streak,     // 11 medium, accent
    };
    QString text;
    Style style = Style::title;
    bool operator==(const CardLine&) const = default;
};

struct PulseCard {
    enum class Mark { symbol, checkmark, spinner };
    Mark mark = Mark::symbol;
    QString symbol;
    IslandInk ink = IslandInk::secondary;
    std::vector<CardLine> lines;
    std::optional<QString> button; // an offer's
    bool operator==(const PulseCard&) const = default;
};

// What the island's contents say, from plain values; the views only draw it.
namespace IslandContents {

CompactRow sessionRow(double progress, double remaining, bool urgent);
CompactRow closingRow(const std::optional<BrowserClosingCountdown>& closing);
CompactRow passRow(const std::optional<OpenPass>& pass, Date now);

// The verse shown at a moment: a new one every five minutes of the list.
std::optional<Verse> verseAt(Date now, const std::vector<Verse>& verses);

BlockedSummary blockedSummary(const std::vector<BlockedEvent>& blocked);
SessionCard sessionCard(const std::optional<Session>& session, const std::vector<BlockedEvent>& blocked,
                        double progress, double remaining, const std::optional<Verse>& verse, bool arabic);

// The idle card's second line.
QString focusLine(bool browserConnected, double focusedToday, std::int64_t streak);
IdleCard idleCard(const std::optional<NotchModel::QuickStart>& quickStart, bool browserConnected,
                  bool starting, double focusedToday, std::int64_t streak);

std::optional<PassCard> passCard(const std::optional<OpenPass>& pass, Date now);
// `detail`: the line under the title as the app words it; none: whether
// connecting it would help. `fix`: the button's title as the app words it
// (none inside: no button); none: Connect when connecting it would help.
std::optional<ClosingCard> closingCard(const std::optional<BrowserClosingCountdown>& closing,
                                       const std::optional<std::string>& connecting,
                                       const std::optional<QString>& detail = std::nullopt,
                                       const std::optional<std::optional<QString>>& fix = std::nullopt);

PulseCard pulseCard(const NotchPulse& pulse);

} // namespace IslandContents

} // namespace halvenmoor
