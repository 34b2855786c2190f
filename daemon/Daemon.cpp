#include "daemon/Daemon.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <span>
#include <utility>

#include "HalvenmoorCore/model/StateCodec.h"
#include "HalvenmoorCore/model/TierPolicy.h"
#include "HalvenmoorCore/support/Crypto.h"
#include "HalvenmoorCore/support/Json.h"
#include "HalvenmoorCore/support/Text.h"
#include "HalvenmoorCore/support/Uuid.h"
#include "HalvenmoorCore/web/RuleCompiler.h"
#include "daemon/XPCNames.h"

namespace halvenmoor {

bool constantTimeEquals(std::string_view a, std::string_view b) {
    const auto bytes = [](std::string_view text) {
        return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    };
    return constantTimeEquals(bytes(a), bytes(b));
}

Daemon::Daemon(std::shared_ptr<Clock> clock, std::shared_ptr<StateStore> store,
               std::shared_ptr<RandomSource> random, bool guardAvailable,
               std::vector<std::string> protectedPaths, std::shared_ptr<ProcessScanner> scanner,
               Calendar calendar)
    : clock_(std::move(clock)), store_(std::move(store)), random_(std::move(random)),
      protectedPaths_(std::move(protectedPaths)), scanner_(std::move(scanner)),
      calendar_(std::move(calendar)) {
    std::optional<DaemonState> loaded;
    try {
        loaded = store_->load();
    } catch (const std::exception&) {
        loaded.reset();
    }
    state_ = loaded ? std::move(*loaded) : DaemonState::empty();
    state_.guardAvailable = guardAvailable;
    state_.filterAvailable = false;
}

DaemonState Daemon::state() const {
    return state_;
}

Date Daemon::sessionTime() const {
    return anchoredTime(*clock_, state_.bootAnchor);
}

void Daemon::save() {
    try {
        store_->save(state_);
        saveFailure_.reset();
    } catch (const std::exception& error) {
        // The state in memory stays authoritative and the next save writes it
        // whole; until then the failure is kept for the caller to show.
        saveFailure_ = error.what();
        std::cerr << "halvenmoor: the daemon's state could not be saved: " << error.what() << std::endl;
    }
}

// ---- Enforcers and agents -------------------------------------------------------

std::set<EnforcerKind> Daemon::registeredKinds() const {
    std::set<EnforcerKind> kinds;
    for (const auto& entry : enforcers_) {
        kinds.insert(entry.first);
    }
    return kinds;
}

bool Daemon::pingEnforcer(EnforcerKind kind) const {
    return enforcers_.contains(kind);
}

void Daemon::registerAgent(std::shared_ptr<Enforcer> agent, std::uint32_t uid) {
    agents_[uid] = std::move(agent);
}

void Daemon::unregisterAgent(std::uint32_t uid) {
    agents_.erase(uid);
}

bool Daemon::hasAgent(std::uint32_t uid) const {
    return agents_.contains(uid);
}

void Daemon::registerEnforcer(std::shared_ptr<Enforcer> enforcer) {
    if (!enforcer) {
        return;
    }
    const EnforcerKind kind = enforcer->kind();
    enforcers_[kind] = std::move(enforcer);
    if (kind == EnforcerKind::filter) {
        state_.filterAvailable = true;
        save();
    } else if (kind == EnforcerKind::guardExt) {
        state_.guardAvailable = true;
        save();
    }
}

void Daemon::unregisterEnforcer(EnforcerKind kind) {
    enforcers_.erase(kind);
    if (kind == EnforcerKind::filter) {
        state_.filterAvailable = false;
        save();
    } else if (kind == EnforcerKind::guardExt) {
        state_.guardAvailable = false;
        save();
    }
}

void Daemon::broadcast() {
    const EnforcementPayload payload{state_.activeSession, protectedPaths_};
    // Copies, so an enforcer that changes the registry can't pull the map
    // out from under the loop.
    std::vector<std::shared_ptr<Enforcer>> enforcers;
    for (const auto& entry : enforcers_) {
        enforcers.push_back(entry.second);
    }
    for (const auto& enforcer : enforcers) {
        try {
            enforcer->apply(payload);
        } catch (const std::exception&) {
            // An enforcer can't fail the daemon's operation; the next
            // broadcast tells it again.
        }
    }
    const auto agents = agents_;
    for (const auto& [uid, agent] : agents) {
        const bool otherUser =
            payload.session && payload.session->ownerUID && uid != 0 && uid != *payload.session->ownerUID;
        try {
            agent->apply(otherUser ? EnforcementPayload{std::nullopt, protectedPaths_} : payload);
        } catch (const std::exception&) {
        }
    }
    sweepRunningApps();
}

void Daemon::setAccessibility(bool granted) {
    if (state_.accessibilityGranted == granted) {
        return;
    }
    state_.accessibilityGranted = granted;
    save();
}

void Daemon::promptAgentAccessibility() {
    const auto found = enforcers_.find(EnforcerKind::agent);
    if (found != enforcers_.end()) {
        found->second->promptAccessibility();
    }
}

// ---- Sessions ----------------------------------------------------------------------

SessionRecord Daemon::recordOf(const Session& session, Date now, bool early,
                               std::optional<std::string> reflection) {
    return SessionRecord{
        session.id, session.blockName,    session.tier, session.startedAt, std::min(session.endsAt, now),
        early,      std::move(reflection)};
}

Session Daemon::startSession(const StartSessionRequest& request, std::optional<std::uint32_t> ownerUID) {
    // A session whose time is up but that no tick has ended yet is replaced;
    // it still goes into history as ended on time, so no finished session
    // is lost.
    std::optional<Session> expired;
    if (state_.activeSession) {
        if (sessionTime() < state_.activeSession->endsAt) {
            throw SessionError::alreadyActive();
        }
        expired = state_.activeSession;
    }
    if (auto error = TierPolicy::validate(request.duration, request.tier, state_.guardAvailable)) {
        throw SessionError::invalidDuration(std::move(*error));
    }
    RuleSnapshot rules = RuleCompiler::compile(request.block, request.tier);
    if (!rules.hostRules.empty() && !enforcers_.contains(EnforcerKind::filter)) {
        throw SessionError::filterUnavailable();
    }

    const Date now = sessionTime();
    if (!(now + request.duration).hasFourDigitYear()) {
        // No file can hold that end: the session could never be saved.
        throw SessionError::invalidDuration(
            DurationValidationError::exceedsMax(TierPolicy::policy(request.tier).maxDuration));
    }
    Session session;
    session.id = Uuid::random(); // may throw; nothing has changed yet
    session.blockID = request.block.id;
    session.blockName = request.block.name;
    session.tier = request.tier;
    session.startedAt = now;
    session.endsAt = now + request.duration;
    session.rules = std::move(rules);
    session.challenge = request.block.challenge.clamped();
    session.ownerUID = ownerUID;

    if (expired) {
        state_.appendRecord(recordOf(*expired, now, false, std::nullopt));
    }
    pendingChallenge_.reset();
    state_.activeSession = session;
    state_.recentBlocked.clear();
    save();
    broadcast();
    return session;
}

void Daemon::endSession(bool early, std::optional<std::string> reflection) {
    if (!state_.activeSession) {
        return;
    }
    SessionRecord record = recordOf(*state_.activeSession, sessionTime(), early, std::move(reflection));
    pendingChallenge_.reset();
    state_.activeSession.reset();
    state_.appendRecord(std::move(record));
    save();
    broadcast();
}

EndChallenge Daemon::requestEnd() {
    if (!state_.activeSession) {
        throw SessionError::noActiveSession();
    }
    switch (state_.activeSession->tier) {
    case Tier::gentle:
        endSession(true, std::nullopt);
        return EndChallenge::ended();
    case Tier::locked:
        throw SessionError::tierForbidsEarlyEnd();
    case Tier::firm:
        break;
    }

    const ChallengeSpec& challenge = state_.activeSession->challenge;
    // A source that fails throws before anything changes. An empty text would
    // make the way out trivial, so it counts as a failure too.
    std::string text = random_->make(challenge.style, challenge.count);
    if (text.empty()) {
        throw RandomSourceError();
    }
    pendingChallenge_ = text;
    Session& session = *state_.activeSession;
    if (!session.pendingEnd) {
        const Date now = sessionTime();
        session.pendingEnd = PendingEnd{now, now + firmCooldown};
        save();
    }
    return EndChallenge::firm(std::move(text), session.pendingEnd->endsAt);
}

bool Daemon::submitEndChallenge(std::string_view typed) {
    if (!pendingChallenge_ || !state_.activeSession) {
        return false;
    }
    if (!constantTimeEquals(*pendingChallenge_, typed)) {
        return false;
    }
    endSession(true, std::nullopt);
    return true;
}

void Daemon::cancelPendingEnd() {
    pendingChallenge_.reset();
    if (state_.activeSession) {
        state_.activeSession->pendingEnd.reset();
    }
    save();
}

void Daemon::recover(std::optional<Date> bootTime) {
    // The anchor saved with the state tells whether it was last counted in
    // this boot. In another boot (or none saved) the wall clock is all there
    // is to go by, so a new anchor starts this boot's time line from it.
    const std::optional<BootReading> boot = clock_->bootNow();
    const std::optional<BootAnchor> saved = state_.bootAnchor;
    const bool sameBoot = boot && saved && saved->bootID == boot->bootID;
    if (!sameBoot) {
        state_.bootAnchor = boot ? std::optional(BootAnchor::at(clock_->now(), *boot)) : std::nullopt;
    }
    const bool anchorChanged = state_.bootAnchor != saved;
    if (!state_.activeSession) {
        if (anchorChanged) {
            save();
        }
        return;
    }
    const Session& session = *state_.activeSession;
    // A session kept in this boot's time line can't be from before the boot,
    // whatever the kernel's boot time (which moves with the wall clock) says;
    // one kept in another boot's is. Without an anchor the boot time decides.
    bool beforeThisBoot = false;
    if (!sameBoot) {
        beforeThisBoot = (saved && boot) || !bootTime || session.startedAt < *bootTime;
    }
    if (!TierPolicy::policy(session.tier).survivesReboot && beforeThisBoot) {
        endSession(true, std::nullopt);
    } else if (sessionTime() >= session.endsAt) {
        endSession(false, std::nullopt);
    } else {
        if (anchorChanged) {
            save();
        }
        broadcast();
    }
}

bool Daemon::canUninstall() const {
    return !state_.activeSession || TierPolicy::policy(state_.activeSession->tier).allowsUninstall;
}

bool Daemon::purgeForUninstall() {
    if (!canUninstall()) {
        return false;
    }
    if (state_.activeSession) {
        endSession(true, std::nullopt);
        // Ending the session waited for the enforcers. Operations run one
        // after another, so nothing can start a session in that wait; should
        // one be running all the same, it is kept and nothing is purged.
        if (state_.activeSession) {
            return false;
        }
    }
    state_ = DaemonState::empty();
    pendingChallenge_.reset();
    save();
    try {
        store_->purge();
    } catch (const std::exception&) {
    }
    broadcast();
    return true;
}

// ---- Apps -----------------------------------------------------------------------

const std::set<std::string>& Daemon::neverClosed() {
    static const std::set<std::string> identifiers{
        "com.apple.finder",
        "com.apple.loginwindow",
        "com.apple.dock",
        "com.apple.systemuiserver",
        "com.apple.windowserver",
        "com.apple.systempreferences",
        "com.apple.settings",
        "com.apple.installer",
        lowercased(XPCNames::appBundleID),
        lowercased(XPCNames::daemonBundleID),
        lowercased(XPCNames::agentBundleID),
        lowercased(XPCNames::filterBundleID),
        lowercased(XPCNames::guardBundleID),
    };
    return identifiers;
}

bool Daemon::canClose(std::string_view bundleID) {
    return !neverClosed().contains(lowercased(bundleID));
}

void Daemon::setStandingApps(std::set<std::string> bundleIDs, std::uint32_t ownerUID) {
    standingApps_ = std::set<std::string, std::less<>>(bundleIDs.begin(), bundleIDs.end());
    standingOwner_ = ownerUID;
    sweepRunningApps();
}

bool Daemon::closesAsStanding(const std::string& bundleID, std::optional<std::uint32_t> uid) const {
    return uid && standingOwner_ && *uid == *standingOwner_ && standingApps_.contains(bundleID);
}

bool Daemon::shouldClose(const std::string& bundleID, std::optional<std::uint32_t> uid) const {
    if (!canClose(bundleID)) {
        return false;
    }
    if (closesAsStanding(bundleID, uid)) {
        return true;
    }
    const auto& session = state_.activeSession;
    if (!session || !session->rules.bundleIDs.contains(bundleID)) {
        return false;
    }
    return session->applies(uid);
}

void Daemon::sweepRunningApps() {
    if (!scanner_) {
        return;
    }
    const bool sessionCloses = state_.activeSession && !state_.activeSession->rules.bundleIDs.empty();
    if (!sessionCloses && standingApps_.empty()) {
        return;
    }
    std::vector<std::int32_t> closedPids;
    for (const RunningApp& app : scanner_->scan()) {
        // The exact-match tests come first so that the common case, an app
        // that nothing blocks, costs two set look-ups and no lower-casing.
        // The never-closed test still overrides both.
        bool close = closesAsStanding(app.bundleID, app.uid);
        if (!close && state_.activeSession && state_.activeSession->rules.bundleIDs.contains(app.bundleID)) {
            close = state_.activeSession->applies(app.uid);
        }
        if (!close || !canClose(app.bundleID)) {
            continue;
        }
        // A process listed under two blocked identifiers is signalled once
        // and recorded under both.
        if (std::find(closedPids.begin(), closedPids.end(), app.pid) == closedPids.end()) {
            closedPids.push_back(app.pid);
            scanner_->terminate(app.pid);
        }
        noteAppClosed(app.bundleID);
    }
}

void Daemon::noteAppClosed(const std::string& bundleID) {
    const Date now = clock_->now();
    const auto last = lastAppEvent_.find(bundleID);
    // A last time in the future also counts as recent.
    if (last != lastAppEvent_.end() && now - last->second < appEventInterval) {
        return;
    }
    lastAppEvent_.insert_or_assign(bundleID, now);
    state_.appendBlocked(BlockedEvent{BlockedEvent::Kind::app, bundleID, now, std::nullopt});
    save();
}

void Daemon::reportAppLaunch(std::int32_t pid, const std::string& bundleID) {
    if (!scanner_) {
        return;
    }
    if (shouldClose(bundleID, scanner_->uid(pid))) {
        scanner_->terminate(pid);
        noteAppClosed(bundleID);
    }
}

void Daemon::reportBlocked(BlockedEvent event) {
    if (!state_.activeSession) {
        return;
    }
    state_.appendBlocked(std::move(event));
    save();
}

// ---- Tick and schedules ------------------------------------------------------------

void Daemon::tick() {
    sweepRunningApps();
    if (state_.activeSession) {
        if (sessionTime() >= state_.activeSession->endsAt) {
            endSession(false, std::nullopt);
        } else if (state_.activeSession->pendingEnd &&
                   sessionTime() >= state_.activeSession->pendingEnd->endsAt) {
            endSession(true, std::nullopt);
        }
    }
    if (!state_.activeSession) {
        fireDueSchedules();
    }
}

bool Daemon::setSchedules(const ScheduleSet& set) {
    try {
        // Written as the state file writes them: what can't be written here
        // would make every later save fail.
        static_cast<void>(encode(set.schedules, StateCodec::jsonCodec()));
        static_cast<void>(encode(set.blocks, StateCodec::jsonCodec()));
    } catch (const JsonError& error) {
        std::cerr << "halvenmoor: schedules refused: " << error.what() << std::endl;
        return false;
    }
    state_.schedules = set.schedules;
    state_.scheduledBlocks = set.blocks;
    std::erase_if(state_.firedOccurrences, [&](const auto& entry) {
        return std::none_of(set.schedules.begin(), set.schedules.end(),
                            [&](const Schedule& schedule) { return schedule.id == entry.first; });
    });
    save();
    return true;
}

void Daemon::fireDueSchedules() {
    if (state_.activeSession) {
        return;
    }
    const Date now = clock_->now();
    for (const Schedule& schedule : state_.schedules) {
        const auto occurrence = schedule.occurrence(now, calendar_);
        if (!occurrence) {
            continue;
        }
        const auto fired = state_.firedOccurrences.find(schedule.id);
        if (fired != state_.firedOccurrences.end() && fired->second == occurrence->start) {
            continue;
        }
        const auto block =
            std::find_if(state_.scheduledBlocks.begin(), state_.scheduledBlocks.end(),
                         [&](const Block& candidate) { return candidate.id == schedule.blockID; });
        if (block == state_.scheduledBlocks.end()) {
            continue;
        }
        const double left = occurrence->end - now;
        if (left < minimumScheduleLeft) {
            continue;
        }
        // Marked before the start, so an occurrence whose start fails is not
        // tried again.
        state_.firedOccurrences.insert_or_assign(schedule.id, occurrence->start);
        save();
        // A day-long window is an hour longer on the day the clocks go back:
        // the session then runs the tier's longest and ends that much early,
        // rather than being refused for the whole occurrence.
        const double duration = std::min(left, TierPolicy::policy(schedule.tier).maxDuration);
        StartSessionRequest request{*block, schedule.tier, duration};
        try {
            startSession(request, std::nullopt);
        } catch (const std::exception&) {
            // A schedule that can't start stays marked; nobody waits for it.
        }
        return;
    }
}

} // namespace halvenmoor
