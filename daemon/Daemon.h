#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "HalvenmoorCore/model/BlockedEvent.h"
#include "HalvenmoorCore/model/DaemonState.h"
#include "HalvenmoorCore/model/Session.h"
#include "HalvenmoorCore/support/Calendar.h"
#include "HalvenmoorCore/support/Clock.h"
#include "HalvenmoorCore/support/Date.h"
#include "daemon/EndChallenge.h"
#include "daemon/Enforcer.h"
#include "daemon/EnforcerKind.h"
#include "daemon/ProcessScanner.h"
#include "daemon/RandomSource.h"
#include "daemon/ScheduleSet.h"
#include "daemon/SessionError.h"
#include "daemon/StartSessionRequest.h"
#include "daemon/StateStore.h"

namespace halvenmoor {

// The single keeper of the running session: starts and ends sessions by the
// tier's rules, fires schedules, closes blocked apps and tells its enforcers
// what to enforce, keeping everything in its state store.
//
// Synchronous and not thread-safe: every call, reads included, must come from
// one thread at a time, and nothing may call back into the daemon while one
// of its calls runs (an enforcer's apply() included). The host runs it on one
// worker thread behind a first-in, first-out queue, so each operation runs to
// its end before the next begins.
//
// Sessions count their time on this boot's time line (the boot clock from
// where the wall clock put it when the daemon first recovered in the boot):
// a change of the wall clock neither ends a session, nor completes or moves
// its early end's wait, and a restart of the app within the same boot goes
// on counting where it was. Schedules, which name hours of the day, follow
// the wall clock. Without a boot identifier, or before recover() has made an
// anchor, sessions follow the wall clock as well.
//
// Store failures never fail an operation: the state in memory stays as
// changed and the next successful save writes it whole. A failed save is
// logged and kept in saveFailure() until a save succeeds again, so the
// caller of the operation can tell the user the change isn't on disk yet.
class Daemon {
  public:
    static constexpr double firmCooldown = 900;       // seconds from the first early-end request
    static constexpr double appEventInterval = 10;    // at most one app event per app this often
    static constexpr double minimumScheduleLeft = 60; // a schedule fires only with this much left

    // Loads the state (the empty state when the store has none or fails),
    // takes guardAvailable as given and sets filterAvailable false. Saves
    // and broadcasts nothing: call recover() next. A null scanner switches
    // app closing off.
    Daemon(std::shared_ptr<Clock> clock, std::shared_ptr<StateStore> store,
           std::shared_ptr<RandomSource> random, bool guardAvailable, std::vector<std::string> protectedPaths,
           std::shared_ptr<ProcessScanner> scanner, Calendar calendar);

    Daemon(const Daemon&) = delete;
    Daemon& operator=(const Daemon&) = delete;

    // A copy of everything the daemon keeps.
    DaemonState state() const;

    // Why the latest save failed; nothing when it succeeded (or nothing was
    // saved yet). Check it after an operation that changes the state.
    const std::optional<std::string>& saveFailure() const { return saveFailure_; }

    // ---- Enforcers and agents ---------------------------------------------

    std::set<EnforcerKind> registeredKinds() const;
    // Whether an enforcer of that kind is registered; the enforcer itself is
    // not contacted.
    bool pingEnforcer(EnforcerKind kind) const;
    void registerAgent(std::shared_ptr<Enforcer> agent, std::uint32_t uid);
    void unregisterAgent(std::uint32_t uid);
    bool hasAgent(std::uint32_t uid) const;
    // Replaces an enforcer of the same kind. A filter or guard sets its
    // availability flag and saves; an agent changes nothing else. Nothing is
    // broadcast.
    void registerEnforcer(std::shared_ptr<Enforcer> enforcer);
    // Clears the filter or guard flag and saves, whether or not one was there.
    void unregisterEnforcer(EnforcerKind kind);
    // Sends the running session to every enforcer, then to every agent (none
    // to an agent of another user than the session's owner), then closes
    // what must close.
    void broadcast();
    // Saves only when the flag changes.
    void setAccessibility(bool granted);
    void promptAgentAccessibility();

    // ---- Sessions -----------------------------------------------------------

    // Starts a session of the request's block for `duration` seconds.
    // Throws SessionError: alreadyActive while an unexpired session runs;
    // invalidDuration when the length doesn't suit the tier; filterUnavailable
    // when the block has host rules and no filter enforcer is registered;
    // invalidDuration (exceedsMax) too when the session would end after the
    // year 9999, which no file can hold. An expired session that no tick has ended yet is recorded as ended
    // on time, then replaced. Fails having changed nothing.
    Session startSession(const StartSessionRequest& request, std::optional<std::uint32_t> ownerUID);
    // Gentle: ends the session and answers ended. Firm: a new text to type on
    // every call, and a 900 s wait that starts with the first request and is
    // never moved. Throws SessionError noActiveSession or
    // tierForbidsEarlyEnd; a failing random source is thrown on unchanged
    // (RandomSourceError), having changed nothing.
    EndChallenge requestEnd();
    // True when `typed` is exactly the text of the latest request and the
    // session was ended.
    bool submitEndChallenge(std::string_view typed);
    void cancelPendingEnd();
    // Called once after the process starts, with the time of the last boot
    // when known: ends a gentle session from before the boot and an expired
    // session, and otherwise sends the loaded session to the enforcers. In a
    // boot the saved state wasn't counted in, it first anchors this boot's
    // time line at the wall clock and saves it; within the boot it keeps the
    // saved one, and a session kept there is never from before the boot.
    void recover(std::optional<Date> bootTime);
    bool canUninstall() const;
    // Ends a session that may be uninstalled and empties the state and the
    // store. False, changing nothing, while a session of another tier runs.
    bool purgeForUninstall();

    // ---- Apps -----------------------------------------------------------------

    // The system's own and the platform's essential apps, in lower case.
    static const std::set<std::string>& neverClosed();
    // False for an identifier in neverClosed(), in any letter case.
    static bool canClose(std::string_view bundleID);
    // Apps closed for that user whether or not a session runs; closes them at
    // once. Kept in memory only.
    void setStandingApps(std::set<std::string> bundleIDs, std::uint32_t ownerUID);
    void reportAppLaunch(std::int32_t pid, const std::string& bundleID);
    // Kept only while a session runs.
    void reportBlocked(BlockedEvent event);

    // ---- Tick and schedules -----------------------------------------------------

    // Closes what must close, ends the session when its time or its pending
    // end has come, and, with no session running, starts at most one due
    // schedule. Saves nothing of its own.
    void tick();
    // Replaces the schedules and their blocks. False, changing nothing, when
    // the set can't be saved: a date in it (a timer lock's end) lies outside
    // the years 0000 to 9999.
    bool setSchedules(const ScheduleSet& set);

  private:
    // Now, on this boot's time line when there is an anchor for it.
    Date sessionTime() const;
    void endSession(bool early, std::optional<std::string> reflection);
    void sweepRunningApps();
    void noteAppClosed(const std::string& bundleID);
    bool shouldClose(const std::string& bundleID, std::optional<std::uint32_t> uid) const;
    bool closesAsStanding(const std::string& bundleID, std::optional<std::uint32_t> uid) const;
    void fireDueSchedules();
    void save();
    static SessionRecord recordOf(const Session& session, Date now, bool early,
                                  std::optional<std::string> reflection);

    DaemonState state_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<StateStore> store_;
    std::shared_ptr<RandomSource> random_;
    std::vector<std::string> protectedPaths_;
    std::shared_ptr<ProcessScanner> scanner_;
    Calendar calendar_;
    std::map<EnforcerKind, std::shared_ptr<Enforcer>> enforcers_;
    std::map<std::uint32_t, std::shared_ptr<Enforcer>> agents_;
    std::optional<std::string> pendingChallenge_; // memory only, never saved
    std::map<std::string, Date, std::less<>> lastAppEvent_;
    std::set<std::string, std::less<>> standingApps_;
    std::optional<std::uint32_t> standingOwner_;
    std::optional<std::string> saveFailure_;
};

// Compares the UTF-8 bytes of two texts without stopping at the first
// difference; texts of different lengths are unequal at once.
bool constantTimeEquals(std::string_view a, std::string_view b);

} // namespace halvenmoor
