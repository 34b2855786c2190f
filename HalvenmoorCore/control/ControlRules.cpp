#include "HalvenmoorCore/control/ControlRules.h"

#include <algorithm>
#include <array>

#include "HalvenmoorCore/support/FlatSet.h"
#include "HalvenmoorCore/support/Saturating.h"
#include "HalvenmoorCore/support/Text.h"
#include "HalvenmoorCore/web/SiteEntry.h"
#include "HalvenmoorCore/web/SitePattern.h"

namespace halvenmoor {

namespace {

template <class T> bool contains(const std::vector<T>& list, const T& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Every stored entry stays as it was; a new one is a site that blocks,
// never an exception and never the whole internet. A block may hold tens of
// thousands of entries, so each list is read a fixed number of times: most
// saves keep the stored list as it was and append to it, and then only
// what follows is looked up.
std::optional<ControlRefusal> checkWebsites(const std::vector<WebsiteRule>& stored,
                                            const std::vector<WebsiteRule>& proposed) {
    const auto [storedRest, proposedRest] =
        std::mismatch(stored.begin(), stored.end(), proposed.begin(), proposed.end());
    if (storedRest != stored.end()) {
        const WebsiteRuleKeys kept = websiteRuleKeys(proposed.begin(), proposed.end());
        for (auto rule = storedRest; rule != stored.end(); ++rule) {
            if (!kept.contains(WebsiteRuleKey(*rule))) {
                return ControlRefusal::removeSite();
            }
        }
    }
    // Of the rest of the proposed entries, those the stored list holds anywhere.
    WebsiteRuleKeys old;
    if (!stored.empty() && proposedRest != proposed.end()) {
        const WebsiteRuleKeys rest = websiteRuleKeys(proposedRest, proposed.end());
        for (const WebsiteRule& rule : stored) {
            if (const WebsiteRuleKey* found = rest.find(WebsiteRuleKey(rule))) {
                old.insert(*found);
            }
        }
    }
    for (auto rule = proposedRest; rule != proposed.end(); ++rule) {
        if (old.contains(WebsiteRuleKey(*rule))) {
            continue;
        }
        if (rule->isException) {
            return ControlRefusal::exception();
        }
        const auto pattern = SitePattern::read(rule->pattern);
        if (!pattern) {
            return ControlRefusal::notSite(rule->pattern);
        }
        if (const auto limit = SiteEntry::passedLength(*pattern)) {
            return ControlRefusal::tooLong(rule->pattern, *limit);
        }
        if (pattern->kind() == SitePattern::Kind::everything) {
            return ControlRefusal::everything();
        }
    }
    return std::nullopt;
}

// A window of a schedule on the day `offset` days from now, or nothing.
std::optional<DateInterval> windowOn(const Schedule& schedule, Date now, int offset,
                                     const Calendar& calendar) {
    const auto moved = calendar.addingDays(now, offset);
    const auto day = moved ? calendar.startOfDay(*moved) : std::nullopt;
    if (!day) {
        return std::nullopt;
    }
    const auto weekday = calendar.weekday(*day);
    const auto weekdayValue = weekday ? weekdayFromRaw(*weekday) : std::nullopt;
    if (!weekdayValue || !schedule.weekdays.contains(*weekdayValue)) {
        return std::nullopt;
    }
    // Times of day outside 0:00...23:59 can come from a file; the calendar
    // can't set them, so they make no window.
    const auto timeOn = [&](Date date, const HourMinute& time) -> std::optional<Date> {
        if (time.hour < 0 || time.hour > 23 || time.minute < 0 || time.minute > 59) {
            return std::nullopt;
        }
        return calendar.settingTime(date, static_cast<int>(time.hour), static_cast<int>(time.minute), 0);
    };
    const auto start = timeOn(*day, schedule.start);
    if (!start) {
        return std::nullopt;
    }
    Date end = timeOn(*day, schedule.end).value_or(*start);
    if (schedule.start.minutesSinceMidnight() >= schedule.end.minutesSinceMidnight()) {
        if (const auto nextDay = calendar.addingDays(*day, 1)) {
            if (const auto nextEnd = timeOn(*nextDay, schedule.end)) {
                end = *nextEnd;
            }
        }
    }
    if (!(end > *start)) {
        return std::nullopt;
    }
    return DateInterval{*start, end};
}

} // namespace

const std::set<std::string, std::less<>>& ControlRules::protectedApps() {
    static const std::set<std::string, std::less<>> apps = {"com.apple.systempreferences",
                                                            "com.apple.settings"};
    return apps;
}

const std::map<std::string, std::string, std::less<>>& ControlRules::protectedNames() {
    static const std::map<std::string, std::string, std::less<>> names = {
        {"finder", "Finder"},
        {"dock", "The Dock"},
        {"loginwindow", "loginwindow"},
        {"systemuiserver", "SystemUIServer"},
        {"windowserver", "WindowServer"},
        {"system settings", "System Settings"},
        {"system preferences", "System Settings"},
        {"settings", "System Settings"},
        {"installer", "Installer"},
        {"halven moor", "Halven Moor"},
        {"halvenmoor", "Halven Moor"},
    };
    return names;
}

bool ControlRules::canBlock(std::string_view bundleID) const {
    return canClose_(bundleID) && !protectedApps().contains(lowercased(bundleID));
}

std::optional<std::string> ControlRules::protectedName(std::string_view typed) {
    const auto found = protectedNames().find(lowercased(trimmedWhitespace(typed)));
    if (found == protectedNames().end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<ControlRefusal> ControlRules::checkNewLock(const BlockLock& lock, Date now) {
    switch (lock.kind()) {
    case BlockLock::Kind::timer: {
        const Date until = lock.get<BlockLock::Timer>()->until;
        // Written so that a moment that isn't a number fails both tests.
        if (!(until > now)) {
            return ControlRefusal::timerPassed();
        }
        if (!(until - now <= maxTimer)) {
            return ControlRefusal::timerTooLong();
        }
        return std::nullopt;
    }
    case BlockLock::Kind::timeRange: {
        const auto& range = *lock.get<BlockLock::TimeRange>();
        if (range.start == range.end || range.days.empty()) {
            return ControlRefusal::badRange();
        }
        return std::nullopt;
    }
    case BlockLock::Kind::restart:
        return std::nullopt;
    case BlockLock::Kind::location:
        if (lock.get<BlockLock::Location>()->places.empty()) {
            return ControlRefusal::noPlaces();
        }
        return std::nullopt;
    case BlockLock::Kind::password:
        return ControlRefusal::password();
    case BlockLock::Kind::randomText:
    case BlockLock::Kind::delay:
        return ControlRefusal::otherLock();
    case BlockLock::Kind::none:
        return ControlRefusal::removeLock();
    }
    return ControlRefusal::otherLock();
}

std::optional<ControlRefusal> ControlRules::check(const std::optional<Block>& from, const Block& to,
                                                  bool oldIsLocked, Date now,
                                                  const std::optional<std::string>& bootID) const {
    if (!from) {
        return checkNewBlock(to, now);
    }
    if (auto refusal = checkKeptSettings(*from, to)) {
        return refusal;
    }
    if (auto refusal = checkContents(*from, to)) {
        return refusal;
    }
    return checkLockChange(*from, to, oldIsLocked, now, bootID);
}

std::optional<ControlRefusal> ControlRules::checkNewBlock(const Block& to, Date now) const {
    if (trimmedWhitespace(to.name).empty()) {
        return ControlRefusal("A block needs a name.");
    }
    if (to.freezesMac) {
        return ControlRefusal::freeze();
    }
    if (to.openLimit) {
        return ControlRefusal::openLimit();
    }
    if (auto refusal = checkWebsites({}, to.websites)) {
        return refusal;
    }
    for (const AppRule& app : to.apps) {
        if (!canBlock(app.bundleID)) {
            return ControlRefusal::protectedApp(app.displayName);
        }
    }
    if (to.isEmpty()) {
        return ControlRefusal::empty();
    }
    if (to.lock.kind() == BlockLock::Kind::none) {
        return std::nullopt;
    }
    return checkNewLock(to.lock, now);
}

std::optional<ControlRefusal> ControlRules::checkKeptSettings(const Block& old, const Block& to) {
    if (to.id != old.id || to.name != old.name || to.icon != old.icon || to.challenge != old.challenge) {
        return ControlRefusal::changeBlock();
    }
    if (to.openLimit != old.openLimit) {
        return ControlRefusal::openLimit();
    }
    if (to.freezesMac != old.freezesMac) {
        return ControlRefusal::freeze();
    }
    if (old.isEnabled && !to.isEnabled) {
        return ControlRefusal::turnOff();
    }
    if (old.safeSearch && !to.safeSearch) {
        return ControlRefusal::changeBlock();
    }
    return std::nullopt;
}

std::optional<ControlRefusal> ControlRules::checkContents(const Block& old, const Block& to) const {
    if (!std::includes(to.presets.begin(), to.presets.end(), old.presets.begin(), old.presets.end())) {
        return ControlRefusal::removeSite();
    }
    if (auto refusal = checkWebsites(old.websites, to.websites)) {
        return refusal;
    }
    for (const AppRule& app : old.apps) {
        if (!contains(to.apps, app)) {
            return ControlRefusal::removeApp();
        }
    }
    for (const AppRule& app : to.apps) {
        if (!contains(old.apps, app) && !canBlock(app.bundleID)) {
            return ControlRefusal::protectedApp(app.displayName);
        }
    }
    if (to.isEnabled && to.isEmpty()) {
        return ControlRefusal::empty();
    }
    return std::nullopt;
}

std::optional<ControlRefusal> ControlRules::checkLockChange(const Block& old, const Block& to,
                                                            bool oldIsLocked, Date now,
                                                            const std::optional<std::string>& bootID) {
    const BlockLock& oldLock = old.lock;
    const BlockLock& newLock = to.lock;
    if (newLock.kind() == BlockLock::Kind::location && newLock != oldLock && old.isEnabled) {
        return ControlRefusal::placeLoosens();
    }
    if (newLock == oldLock) {
        return std::nullopt;
    }
    if (newLock.kind() == BlockLock::Kind::none) {
        return ControlRefusal::removeLock();
    }
    if (auto refusal = checkNewLock(newLock, now)) {
        return refusal;
    }
    const auto* oldTimer = oldLock.get<BlockLock::Timer>();
    const auto* newTimer = newLock.get<BlockLock::Timer>();
    if (oldTimer && newTimer) {
        if (newTimer->until > oldTimer->until) {
            return std::nullopt;
        }
        return ControlRefusal::shorterTimer();
    }
    if (oldIsLocked) {
        return ControlRefusal::lockedNow();
    }
    return replacesLiveLock(oldLock, now, bootID) ? std::optional(ControlRefusal::alreadyLocked())
                                                  : std::nullopt;
}

bool ControlRules::replacesLiveLock(const BlockLock& oldLock, Date now,
                                    const std::optional<std::string>& bootID) {
    if (oldLock.kind() == BlockLock::Kind::none) {
        return false;
    }
    if (const auto* restart = oldLock.get<BlockLock::Restart>();
        restart && bootID && *bootID != restart->bootID) {
        return false; // the machine has restarted since: that lock has run out
    }
    if (const auto* timer = oldLock.get<BlockLock::Timer>(); timer && now >= timer->until) {
        return false; // that lock has run out
    }
    return true;
}

ControlRules::Sites ControlRules::sites(const std::vector<std::string>& entries) {
    Sites result;
    // Views of the kept rules' patterns: the list has room for every entry
    // from the start, so they never move.
    result.rules.reserve(entries.size());
    FlatSet<std::string_view> kept(entries.size());
    for (const std::string& typed : entries) {
        const std::string entry(trimmedWhitespace(typed));
        const SiteEntry read = SiteEntry::read(entry, false);
        const SitePattern* pattern = read.pattern();
        if (!pattern) {
            const SiteMessage* reason = read.reason();
            result.rejected.push_back({entry, reason->kind() == SiteMessage::Kind::tooLong
                                                  ? ControlRefusal::tooLong(entry, reason->count()).message()
                                                  : ControlRefusal::notSite(entry).message()});
            continue;
        }
        if (pattern->kind() == SitePattern::Kind::everything) {
            result.rejected.push_back({entry, ControlRefusal::everything().message()});
            continue;
        }
        std::string canonical = pattern->canonical();
        if (!kept.contains(canonical)) {
            result.rules.push_back(WebsiteRule{std::move(canonical), false});
            kept.insert(result.rules.back().pattern);
        }
    }
    return result;
}

ControlRules::Apps ControlRules::apps(const std::vector<std::string>& entries,
                                      const std::vector<AppChoice>& installed) const {
    static const std::string notInstalled = "Not an app on this computer. See list_installed_apps.";
    Apps result;
    for (const std::string& typed : entries) {
        const std::string entry(trimmedWhitespace(typed));
        // Only ASCII letters lower-case to ".app", so a byte test is enough.
        std::string name = entry;
        if (name.size() >= 4 && lowercased(name.substr(name.size() - 4)) == ".app") {
            name.resize(name.size() - 4);
        }
        const auto reject = [&](std::string reason) {
            result.rejected.push_back({entry, std::move(reason)});
        };
        if (const auto shown = protectedName(name)) {
            reject(ControlRefusal::protectedApp(*shown).message());
            continue;
        }
        if (!canBlock(name)) {
            reject(ControlRefusal::protectedApp(name).message());
            continue;
        }
        auto found = std::find_if(installed.begin(), installed.end(),
                                  [&](const AppChoice& app) { return sameIgnoringCase(app.bundleID, name); });
        if (found == installed.end()) {
            found = std::find_if(installed.begin(), installed.end(), [&](const AppChoice& app) {
                return sameIgnoringCase(app.displayName, name);
            });
        }
        if (found == installed.end()) {
            reject(notInstalled);
            continue;
        }
        if (!canBlock(found->bundleID)) {
            reject(ControlRefusal::protectedApp(found->displayName).message());
            continue;
        }
        if (!found->recognised) {
            reject(ControlRefusal::unrecognisedApp(found->displayName).message());
            continue;
        }
        const bool listed = std::any_of(result.rules.begin(), result.rules.end(),
                                        [&](const AppRule& app) { return app.bundleID == found->bundleID; });
        if (!listed) {
            result.rules.push_back(static_cast<const AppRule&>(*found));
        }
    }
    return result;
}

ControlMerge ControlRules::merge(const std::vector<WebsiteRule>& sites, const std::vector<AppRule>& apps,
                                 bool safeSearch, bool adultSites, std::vector<ControlRejected> rejected,
                                 Block block) {
    ControlMerge merge;
    merge.rejected = std::move(rejected);
    // The block is read once for the asked sites it holds already; the keys
    // are the asked sites' own, as the block's list grows meanwhile.
    const WebsiteRuleKeys asked = websiteRuleKeys(sites.begin(), sites.end());
    WebsiteRuleKeys held(sites.size());
    block.websites.reserve(block.websites.size() + sites.size());
    merge.added.reserve(sites.size());
    for (const WebsiteRule& rule : block.websites) {
        if (const WebsiteRuleKey* found = asked.find(WebsiteRuleKey(rule))) {
            held.insert(*found);
        }
    }
    for (const WebsiteRule& rule : sites) {
        if (!held.insert(WebsiteRuleKey(rule))) {
            merge.already.push_back(rule.pattern);
        } else {
            block.websites.push_back(rule);
            merge.added.push_back(rule.pattern);
        }
    }
    for (const AppRule& app : apps) {
        const bool present = std::any_of(block.apps.begin(), block.apps.end(),
                                         [&](const AppRule& held) { return held.bundleID == app.bundleID; });
        if (present) {
            merge.already.push_back(app.displayName);
        } else {
            block.apps.push_back(app);
            merge.added.push_back(app.displayName);
        }
    }
    if (safeSearch) {
        (block.safeSearch ? merge.already : merge.added).push_back("SafeSearch");
        block.safeSearch = true;
    }
    if (adultSites) {
        (block.presets.contains(PresetID::adult) ? merge.already : merge.added).push_back("adult sites");
        block.presets.insert(PresetID::adult);
    }
    merge.block = std::move(block);
    return merge;
}

std::optional<ControlRefusal> ControlRules::checkSession(const Block& block, std::int64_t minutes,
                                                         Tier tier) {
    if (tier == Tier::locked) {
        return ControlRefusal::lockedTier();
    }
    if (minutes < 1 || minutes > maxSessionMinutes) {
        return ControlRefusal::sessionLength();
    }
    if (block.isEmpty()) {
        return ControlRefusal::empty();
    }
    return std::nullopt;
}

std::optional<ControlRules::ScheduleHit>
ControlRules::scheduleInTheWay(const std::vector<Schedule>& schedules, const Block& block, Tier tier,
                               std::int64_t minutes, Date now, const Calendar& calendar) {
    // A session's length is fixed in seconds; only the schedule's days and
    // times of day are calendar reckoning.
    const Date sessionEnd = now + static_cast<double>(saturatingMul(minutes, 60));
    const auto rank = [](Tier value) { return static_cast<int>(value); };
    for (const Schedule& schedule : schedules) {
        if (!schedule.enabled) {
            continue;
        }
        if (schedule.blockID == block.id && rank(schedule.tier) <= rank(tier)) {
            continue;
        }
        for (const int offset : {-1, 0, 1, 2}) {
            const auto window = windowOn(schedule, now, offset, calendar);
            if (window && window->end > now && window->start < sessionEnd) {
                return ScheduleHit{schedule, std::max(window->start, now)};
            }
        }
    }
    return std::nullopt;
}

} // namespace halvenmoor
