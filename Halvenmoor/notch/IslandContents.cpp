#include "Halvenmoor/notch/IslandContents.h"

#include <algorithm>
#include <cmath>

#include "Halvenmoor/text/DisplayTexts.h"
#include "Halvenmoor/text/FormatDuration.h"
#include "Halvenmoor/text/Formatters.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/text/TierName.h"
#include "HalvenmoorCore/support/Timeline.h"

namespace halvenmoor::IslandContents {

namespace {

QString name(const std::string& value) {
    return QString::fromStdString(value);
}

// The share of a pass still to run: its ring empties as it runs out.
double passShare(double remaining, double length) {
    if (!(length > 0) || remaining < 0) {
        return 0;
    }
    return clamp01(remaining / length);
}

} // namespace

CompactRow sessionRow(double progress, double remaining, bool urgent) {
    return CompactRow{RingValue{clamp01(progress), urgent}, ClockValue{remaining, urgent}};
}

CompactRow closingRow(const std::optional<BrowserClosingCountdown>& closing) {
    if (!closing) {
        return {};
    }
    const auto seconds = static_cast<double>(closing->seconds);
    return CompactRow{RingValue{clamp01(seconds / 60), true}, ClockValue{seconds, true}};
}

CompactRow passRow(const std::optional<OpenPass>& pass, Date now) {
    if (!pass) {
        return {};
    }
    const double remaining = pass->until - now;
    const bool urgent = std::max(remaining, 0.0) <= 60;
    return CompactRow{RingValue{passShare(remaining, pass->length), urgent},
                      ClockValue{std::max(remaining, 0.0), urgent}};
}

std::optional<Verse> verseAt(Date now, const std::vector<Verse>& verses) {
    // Whole minutes since 1970, cut toward zero; far-off times stay finite.
    const double minutes = std::trunc(clampedSceneTime(now.unix() / 60));
    return Verses::verse(static_cast<std::int64_t>(minutes), verses);
}

BlockedSummary blockedSummary(const std::vector<BlockedEvent>& blocked) {
    if (blocked.empty()) {
        return BlockedSummary{0, text("Nothing blocked yet"), {}};
    }
    const auto count = static_cast<std::int64_t>(blocked.size());
    return BlockedSummary{count, text("%lld blocked", {count}),
                          blockedItemDisplayName(name(blocked.back().identifier))};
}

SessionCard sessionCard(const std::optional<Session>& session, const std::vector<BlockedEvent>& blocked,
                        double progress, double remaining, const std::optional<Verse>& verse, bool arabic) {
    SessionCard card;
    card.progress = clamp01(progress);
    card.remaining = remaining;
    if (session) {
        card.blockName = name(session->blockName);
        card.tier = session->tier;
        card.urgent = remaining <= 60;
        card.hold = session->tier == Tier::gentle;
    }
    card.length = text("of %@", {formatDuration(session ? session->endsAt - session->startedAt : 0)});
    card.verse = verse;
    if (verse) {
        card.verseSource = localized(name(verse->source));
    }
    card.englishLine = !arabic;
    card.sourceTrailing = arabic;
    card.blocked = blockedSummary(blocked);
    return card;
}

QString focusLine(bool browserConnected, double focusedToday, std::int64_t streak) {
    if (!browserConnected) {
        return text("Connect a browser in Halven Moor first.");
    }
    if (focusedToday < 60) {
        return text("Start your last session again.");
    }
    if (streak < 2) {
        return text("%@ focused today.", {formatDuration(focusedToday)});
    }
    return text("%@ focused today · Day %lld.", {formatDuration(focusedToday), streak});
}

IdleCard idleCard(const std::optional<NotchModel::QuickStart>& quickStart, bool browserConnected,
                  bool starting, double focusedToday, std::int64_t streak) {
    IdleCard card;
    if (!quickStart) {
        card.title = text("No blocks yet");
        card.detail = text("Create one in Halven Moor to start from here.");
    } else {
        card.title = text("%@ · %@ · %@", {name(quickStart->block.name), tierName(quickStart->tier),
                                           formatDuration(quickStart->duration)});
        card.detail = focusLine(browserConnected, focusedToday, streak);
    }
    card.start = quickStart && browserConnected && !quickStart->block.isEmpty() && !starting;
    card.button = card.start ? text("Start") : text("Open");
    return card;
}

std::optional<PassCard> passCard(const std::optional<OpenPass>& pass, Date now) {
    if (!pass) {
        return std::nullopt;
    }
    const double remaining = pass->until - now;
    const bool urgent = std::max(remaining, 0.0) <= 60;
    return PassCard{pass->blockID,
                    RingValue{passShare(remaining, pass->length), urgent},
                    ClockValue{std::max(remaining, 0.0), urgent},
                    text("%@ is open", {name(pass->name)}),
                    text("Blocked again at %@", {formattedTime(pass->until)}),
                    text("Close now")};
}

std::optional<ClosingCard> closingCard(const std::optional<BrowserClosingCountdown>& closing,
                                       const std::optional<std::string>& connecting,
                                       const std::optional<QString>& detail,
                                       const std::optional<std::optional<QString>>& fix) {
    if (!closing) {
        return std::nullopt;
    }
    ClosingCard card;
    card.browser = closing->browser;
    card.seconds = closing->seconds;
    card.ring = clamp01(static_cast<double>(closing->seconds) / 60);
    card.title = text("%@ is about to close", {name(closing->browser.name)});
    if (detail) {
        card.detail = *detail;
    } else {
        card.detail = closing->canConnect ? text("Connect it to keep using it.")
                                          : text("Halven Moor can't read it. Use a connected browser.");
    }
    const std::optional<QString> title =
        fix ? *fix : (closing->canConnect ? std::optional(text("Connect")) : std::nullopt);
    if (title) {
        card.button = connecting == closing->browser.id ? text("Asking…") : *title;
    }
    return card;
}

PulseCard pulseCard(const NotchPulse& pulse) {
    using Style = CardLine::Style;
    PulseCard card;
    if (const auto* started = pulse.get<NotchPulse::Started>()) {
        const Session& session = started->session;
        card.symbol = QStringLiteral("lock.fill");
        card.ink = IslandInk::accent;
        card.lines = {{text("Bismillah."), Style::title},
                      {text("%@ · %@ · %@", {name(session.blockName), tierName(session.tier),
                                             formatDuration(session.endsAt - session.startedAt)}),
                       Style::detail}};
    } else if (const auto* blocked = pulse.get<NotchPulse::Blocked>()) {
        card.symbol = QStringLiteral("hand.raised.fill");
        card.ink = IslandInk::red;
        const bool app = blocked->event.kind == BlockedEvent::Kind::app;
        card.lines = {{app ? text("App blocked") : text("Website blocked"), Style::caption},
                      {blockedItemDisplayName(name(blocked->event.identifier)), Style::struck}};
    } else if (const auto* ended = pulse.get<NotchPulse::Ended>()) {
        card.mark = PulseCard::Mark::checkmark;
        const auto& record = ended->record;
        card.lines = {{record && record->endedEarly ? text("Session ended early.") : text("Alhamdulillah."),
                       Style::title}};
        if (record) {
            card.lines.push_back({text("%@ of %@", {formatDuration(record->endedAt - record->startedAt),
                                                    name(record->blockName)}),
                                  Style::detailLine});
            if (!record->endedEarly && ended->streak >= 2) {
                card.lines.push_back({text("Day %lld in a row", {ended->streak}), Style::streak});
            }
        }
    } else if (const auto* failed = pulse.get<NotchPulse::Failed>()) {
        card.symbol = QStringLiteral("exclamationmark.triangle.fill");
        card.ink = IslandInk::amber;
        card.lines = {{text("Could not start"), Style::title}, {failed->text, Style::detail}};
    } else if (const auto* milestone = pulse.get<NotchPulse::Milestone>()) {
        card.symbol = milestone->icon;
        card.ink = IslandInk::secondary;
        card.lines = {{milestone->title, Style::title}, {milestone->detail, Style::detail}};
    } else if (const auto* offer = pulse.get<NotchPulse::Offer>()) {
        card.symbol = QStringLiteral("hourglass");
        card.ink = IslandInk::accent;
        card.lines = {
            {text("%@ is blocked", {name(offer->offer.what)}), Style::pairTitle},
            {text("%lld of %lld left today", {offer->offer.left, offer->offer.total}), Style::detail}};
        card.button = text("Open for %lld min", {offer->offer.minutes});
    } else {
        card.mark = PulseCard::Mark::spinner;
        card.lines = {{text("Starting…"), Style::title}, {text("Snapshotting your block."), Style::detail}};
    }
    return card;
}

} // namespace halvenmoor::IslandContents
