#include "Halvenmoor/notch/NotchModel.h"

#include <algorithm>
#include <cmath>

#include "Halvenmoor/notch/NotchSettings.h"
#include "Halvenmoor/text/FormatDuration.h"
#include "Halvenmoor/text/Localized.h"
#include "HalvenmoorCore/model/Streaks.h"
#include "HalvenmoorCore/support/ReadOrEmpty.h"

namespace halvenmoor {

namespace {

// A whole number of milliseconds, at least 0, from a span of seconds.
int millisecondsUntil(double due, double now) {
    const double left = std::ceil((due - now) * 1000.0);
    return static_cast<int>(std::clamp(left, 0.0, 24.0 * 3600 * 1000));
}

} // namespace

NotchModel::NotchModel(Services services, QObject* parent) : QObject(parent), services_(std::move(services)) {
    if (!services_.clock) {
        services_.clock = std::make_shared<SystemClock>();
    }
    if (!services_.calendar) {
        services_.calendar = [] { return Calendar::current(); };
    }
    for (QTimer* timer : {&pulseTimer_, &tipTimer_}) {
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, &NotchModel::checkDeadlines);
    }
}

double NotchModel::continuousNow() const {
    return services_.clock->bootSeconds();
}

void NotchModel::setPulse(std::optional<NotchPulse> pulse) {
    if (pulse_ == pulse) {
        return;
    }
    pulse_ = std::move(pulse);
    emit pulseChanged();
}

void NotchModel::setHovering(bool hovering) {
    if (hovering_ != hovering) {
        hovering_ = hovering;
        emit hoveringChanged();
    }
}

void NotchModel::setStarting(bool starting) {
    if (isStarting_ != starting) {
        isStarting_ = starting;
        emit isStartingChanged();
    }
}

void NotchModel::arm(QTimer& timer, double due) {
    timer.start(millisecondsUntil(due, continuousNow()));
}

void NotchModel::show(NotchPulse pulse) {
    pulseDue_ = continuousNow() + pulse.duration();
    setPulse(std::move(pulse));
    arm(pulseTimer_, *pulseDue_);
}

void NotchModel::dismissPulse() {
    pulseTimer_.stop();
    pulseDue_.reset();
    setPulse(std::nullopt);
}

void NotchModel::checkDeadlines() {
    const double now = continuousNow();
    if (pulseDue_) {
        if (now >= *pulseDue_) {
            dismissPulse();
        } else {
            arm(pulseTimer_, *pulseDue_);
        }
    }
    if (tipDue_) {
        if (now >= *tipDue_) {
            tipDue_.reset();
            tipTimer_.stop();
            // Never over another pulse or under the pointer, and never again.
            if (!pulse_ && !hovering_) {
                show(NotchPulse{NotchPulse::Milestone{
                    QStringLiteral("hand.point.up.left.fill"), text("This is your session."),
                    text("Hover the notch for the timer, a verse and what was blocked.")}});
            }
        } else {
            arm(tipTimer_, *tipDue_);
        }
    }
}

void NotchModel::ingest(const DaemonState& state, const std::vector<SessionRecord>& history) {
    const auto& session = state.activeSession;
    if (!primed_) {
        // The first state shows nothing, even with a session running.
        seenBlocked_.clear();
        for (const BlockedEvent& event : state.recentBlocked) {
            seenBlocked_.insert(event.identifier);
        }
        lastSessionID_ = session ? std::optional<Uuid>(session->id) : std::nullopt;
        primed_ = true;
        return;
    }
    // A time that ran out while the machine slept ends here.
    checkDeadlines();
    if (session && session->id != lastSessionID_) {
        sessionStarted(*session);
        return;
    }
    if (!session) {
        if (lastSessionID_) {
            sessionEnded(state, history);
        }
        return;
    }
    if (!services_.settings->pulses()) {
        return;
    }
    for (const BlockedEvent& event : state.recentBlocked) {
        if (event.at < session->startedAt || seenBlocked_.contains(event.identifier)) {
            continue;
        }
        seenBlocked_.insert(event.identifier);
        show(NotchPulse{NotchPulse::Blocked{event}});
    }
    checkMilestones(*session, services_.clock->now());
}

void NotchModel::sessionStarted(const Session& session) {
    seenBlocked_.clear();
    firedMilestones_.clear();
    rememberLastSession(session);
    show(NotchPulse{NotchPulse::Started{session}});
    showTipOnce();
    lastSessionID_ = session.id;
}

void NotchModel::sessionEnded(const DaemonState& state, const std::vector<SessionRecord>& history) {
    seenBlocked_.clear();
    firedMilestones_.clear();
    tipDue_.reset();
    tipTimer_.stop();
    std::optional<SessionRecord> record;
    const auto found = std::ranges::find_if(state.recentRecords,
                                            [&](const SessionRecord& r) { return r.id == *lastSessionID_; });
    if (found != state.recentRecords.end()) {
        record = *found;
    }
    const std::int64_t streak = Streaks::currentStreak(history, services_.calendar(), services_.clock->now());
    show(NotchPulse{NotchPulse::Ended{record, streak}});
    lastSessionID_.reset();
}

void NotchModel::rememberLastSession(const Session& session) {
    NotchSettings& settings = *services_.settings;
    settings.setValue(NotchSettings::lastBlockIDKey, QString::fromStdString(session.blockID.text()));
    settings.setValue(NotchSettings::lastDurationKey, session.endsAt - session.startedAt);
    settings.setValue(NotchSettings::lastTierKey, QString::fromUtf8(rawValue(session.tier)));
}

void NotchModel::showTipOnce() {
    NotchSettings& settings = *services_.settings;
    if (settings.flag(NotchSettings::tipShownKey)) {
        return;
    }
    settings.setValue(NotchSettings::tipShownKey, true);
    tipDue_ = continuousNow() + tipDelay;
    arm(tipTimer_, *tipDue_);
}

void NotchModel::checkMilestones(const Session& session, Date now) {
    const double remaining = std::max(0.0, session.endsAt - now);
    const double total = session.endsAt - session.startedAt;
    if (total >= 1200 && remaining <= total * 0.5 && !firedMilestones_.contains("half")) {
        firedMilestones_.insert("half");
        show(NotchPulse{
            NotchPulse::Milestone{QStringLiteral("circle.lefthalf.filled"), text("Halfway there."),
                                  text("%@ to go in %@.", {formatDuration(remaining),
                                                           QString::fromStdString(session.blockName)})}});
    }
    if (total >= 900 && remaining > 290 && remaining <= 300 && !firedMilestones_.contains("five")) {
        firedMilestones_.insert("five");
        show(NotchPulse{NotchPulse::Milestone{QStringLiteral("hourglass"), text("Five minutes left."),
                                              text("Finish the thought you are on.")}});
    }
}

std::optional<NotchModel::QuickStart> NotchModel::quickStart() const {
    const NotchSettings& settings = *services_.settings;
    const std::vector<Block>& blocks = readOrEmpty(services_.blocks);
    std::optional<Block> block;
    const QVariant lastID = settings.value(NotchSettings::lastBlockIDKey);
    if (lastID.isValid() && services_.block) {
        if (const auto id = Uuid::parse(lastID.toString().toStdString())) {
            block = services_.block(*id);
        }
    }
    if (!block) {
        if (blocks.empty()) {
            return std::nullopt;
        }
        block = blocks.front();
    }
    double duration = settings.value(NotchSettings::lastDurationKey).toDouble();
    // A stored length that isn't a number counts as none.
    if (!std::isfinite(duration) || duration < 60) {
        duration = 1500;
    }
    const Tier tier = settings.value(NotchSettings::lastTierKey).toString() == QLatin1String("gentle")
                          ? Tier::gentle
                          : Tier::firm;
    return QuickStart{*block, duration, tier};
}

void NotchModel::startQuickStart(const QuickStart& quickStart) {
    if (isStarting_ || !services_.startSession) {
        return;
    }
    setStarting(true);
    show(NotchPulse{NotchPulse::Starting{}});
    services_.startSession(StartSessionRequest{quickStart.block, quickStart.tier, quickStart.duration}, this,
                           [this](std::optional<QString> refusal) {
                               if (refusal) {
                                   show(NotchPulse{NotchPulse::Failed{*refusal}});
                               } else if (services_.refresh) {
                                   // The new state comes at once, with its start pulse.
                                   services_.refresh();
                               }
                               setStarting(false);
                           });
}

void NotchModel::endSession() {
    if (!services_.requestEnd) {
        return;
    }
    services_.requestEnd(this, [this] {
        if (services_.refresh) {
            services_.refresh();
        }
    });
}

} // namespace halvenmoor
