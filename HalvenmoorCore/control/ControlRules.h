#pragma once

// The promise of the connector: a chat can look, add and tighten, never
// loosen. ControlRules tests every block a chat would save (and every block
// the app's editor saves), reads the sites and apps a chat types, folds them
// into a block, and tests a session a chat would start.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "HalvenmoorCore/control/ControlMerge.h"
#include "HalvenmoorCore/control/ControlRefusal.h"
#include "HalvenmoorCore/model/AppChoice.h"
#include "HalvenmoorCore/model/AppRule.h"
#include "HalvenmoorCore/model/Block.h"
#include "HalvenmoorCore/model/BlockLock.h"
#include "HalvenmoorCore/model/Schedule.h"
#include "HalvenmoorCore/model/Tier.h"
#include "HalvenmoorCore/model/WebsiteRule.h"
#include "HalvenmoorCore/support/Calendar.h"
#include "HalvenmoorCore/support/Date.h"

namespace halvenmoor {

class ControlRules {
  public:
    // Whether an app may ever be closed, by bundle identifier; the app
    // passes the daemon's test. Must be callable from any thread.
    using CanClose = std::function<bool(std::string_view bundleID)>;

    explicit ControlRules(CanClose canClose) : canClose_(std::move(canClose)) {}

    // The longest timer lock a chat can set, in seconds (7 days).
    static constexpr double maxTimer = 604800;
    // The longest session a chat can start, in minutes (24 hours).
    static constexpr std::int64_t maxSessionMinutes = 1440;
    // Bundle identifiers never blocked, in lower case.
    static const std::set<std::string, std::less<>>& protectedApps();
    // Names never blocked: lower-case name as typed -> display name.
    static const std::map<std::string, std::string, std::less<>>& protectedNames();

    // The app may be closed and isn't a protected one (any case).
    bool canBlock(std::string_view bundleID) const;
    // The display name of a protected app named as typed (surrounding
    // whitespace and case ignored), or nothing.
    static std::optional<std::string> protectedName(std::string_view typed);

    // Whether `to` may be saved over `from` (nothing for a new block).
    // `oldIsLocked`: the stored block is locked now, as the caller judges
    // it; `bootID`: the current boot's identifier, if known. Nothing means
    // allowed; otherwise the refusal of the first problem.
    std::optional<ControlRefusal> check(const std::optional<Block>& from, const Block& to, bool oldIsLocked,
                                        Date now, const std::optional<std::string>& bootID) const;
    // The test of a lock about to be set at `now`.
    static std::optional<ControlRefusal> checkNewLock(const BlockLock& lock, Date now);

    struct Sites {
        std::vector<WebsiteRule> rules;
        std::vector<ControlRejected> rejected;
        bool operator==(const Sites&) const = default;
    };
    struct Apps {
        std::vector<AppRule> rules;
        std::vector<ControlRejected> rejected;
        bool operator==(const Apps&) const = default;
    };

    // Typed site entries as stored patterns, each once; the rest refused.
    static Sites sites(const std::vector<std::string>& entries);
    // Typed app names, bundle identifiers or "Name.app" found among the
    // installed apps, each once; the rest refused, and so is an app whose
    // processes can't be told, which a block would hold and never close.
    Apps apps(const std::vector<std::string>& entries, const std::vector<AppChoice>& installed) const;
    // Folds additions into the block; never refuses (the caller runs check).
    static ControlMerge merge(const std::vector<WebsiteRule>& sites, const std::vector<AppRule>& apps,
                              bool safeSearch, bool adultSites, std::vector<ControlRejected> rejected,
                              Block block);

    // Whether a chat may start this session (before looking at schedules).
    static std::optional<ControlRefusal> checkSession(const Block& block, std::int64_t minutes, Tier tier);

    struct ScheduleHit {
        Schedule schedule;
        Date at; // when the collision begins
        bool operator==(const ScheduleHit&) const = default;
    };
    // The first enabled schedule, in list order, whose window would start
    // or run while this session runs (minutes 1...1440), unless it is the
    // block's own schedule at a tier no higher than the session's.
    static std::optional<ScheduleHit> scheduleInTheWay(const std::vector<Schedule>& schedules,
                                                       const Block& block, Tier tier, std::int64_t minutes,
                                                       Date now, const Calendar& calendar);

  private:
    // The steps of check, in the order a chat's save meets them.
    std::optional<ControlRefusal> checkNewBlock(const Block& to, Date now) const;
    // What a chat never changes: the block's identity, its open allowance,
    // freezing, being on, safe search.
    static std::optional<ControlRefusal> checkKeptSettings(const Block& old, const Block& to);
    // Sites and apps are only ever added, and an enabled block stays non-empty.
    std::optional<ControlRefusal> checkContents(const Block& old, const Block& to) const;
    // A lock only tightens: a longer timer, or a new lock where none holds.
    static std::optional<ControlRefusal> checkLockChange(const Block& old, const Block& to, bool oldIsLocked,
                                                         Date now, const std::optional<std::string>& bootID);
    // The old lock, not engaged now, hasn't run out either (a later unlock
    // condition still stands).
    static bool replacesLiveLock(const BlockLock& oldLock, Date now,
                                 const std::optional<std::string>& bootID);

    CanClose canClose_;
};

} // namespace halvenmoor
