#include "HalvenmoorCore/control/ControlReport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

#include "HalvenmoorCore/support/Text.h"

namespace halvenmoor {

namespace {

constexpr std::array<std::string_view, 7> weekdayNames = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};

// Whole minutes from fractional ones; what no 64-bit number holds (or isn't
// a number) is pinned rather than converted.
std::int64_t whole(double minutes) {
    if (std::isnan(minutes)) {
        return 0;
    }
    if (minutes >= 9.2e18) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (minutes <= -9.2e18) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(minutes);
}

std::int64_t cutMinutes(double minutes) {
    return whole(std::trunc(minutes));
}

std::string clockText(const HourMinute& time) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld", static_cast<long long>(time.hour),
                  static_cast<long long>(time.minute));
    return buffer;
}

JSONValue::Array texts(const std::vector<std::string>& values) {
    return JSONValue::Array(values.begin(), values.end());
}

// The entries of one list as a reply shows them: all while they are few,
// else the first ones, counting the rest.
class ShownList {
  public:
    void add(JSONValue entry, std::size_t bytes) {
        ++total_;
        if (entries_.size() < ControlReport::shownEntries &&
            (entries_.empty() || bytes_ + bytes <= ControlReport::shownBytes)) {
            bytes_ += bytes;
            entries_.push_back(std::move(entry));
        } else {
            full_ = true;
        }
    }
    void add(const std::string& text) { add(JSONValue(text), text.size()); }

    bool cut() const { return full_; }

    // The list under `key`, and its length under "<key>_total" when it was
    // cut; true when it was.
    bool putInto(JSONObject& object, const std::string& key) {
        object.set(key, std::move(entries_));
        if (full_) {
            object.set(key + "_total", static_cast<std::int64_t>(total_));
        }
        return full_;
    }

  private:
    JSONValue::Array entries_;
    std::size_t total_ = 0;
    std::size_t bytes_ = 0;
    bool full_ = false;
};

ShownList shownTexts(const std::vector<std::string>& values) {
    ShownList list;
    for (const std::string& value : values) {
        list.add(value);
    }
    return list;
}

} // namespace

const std::string& ControlReport::notShownNote() {
    static const std::string note =
        "Long lists show only their first entries; each *_total key counts all of that list. Every "
        "entry is listed in the Halven Moor app, in the block's editor.";
    return note;
}

std::string ControlReport::time(Date date, std::string_view timeZone) {
    return ControlTime::internetText(date, timeZone);
}

JSONValue ControlReport::places(const std::vector<Place>& places) {
    JSONValue::Array names;
    for (const Place& place : places) {
        names.emplace_back(place.name);
    }
    return names;
}

JSONValue ControlReport::lock(const BlockLock& lock, const std::vector<Place>& places,
                              const std::string& timeZone) {
    JSONObject object;
    switch (lock.kind()) {
    case BlockLock::Kind::timer:
        object.set("kind", "timer");
        object.set("until", time(lock.get<BlockLock::Timer>()->until, timeZone));
        break;
    case BlockLock::Kind::timeRange: {
        const auto& range = *lock.get<BlockLock::TimeRange>();
        JSONValue::Array days;
        for (const Weekday day : range.days) { // a set of weekdays sorts Sunday first
            days.emplace_back(weekdayNames[static_cast<std::size_t>(rawValue(day) - 1)]);
        }
        object.set("kind", "time_range");
        object.set("start", clockText(range.start));
        object.set("end", clockText(range.end));
        object.set("days", std::move(days));
        break;
    }
    case BlockLock::Kind::randomText:
        object.set("kind", "random_text");
        break;
    case BlockLock::Kind::delay:
        object.set("kind", "delay");
        object.set("seconds", lock.get<BlockLock::Delay>()->seconds);
        break;
    case BlockLock::Kind::restart:
        object.set("kind", "until_restart");
        break;
    case BlockLock::Kind::password:
        // Nothing of the salt or the hash ever leaves the app.
        object.set("kind", "password");
        break;
    case BlockLock::Kind::location: {
        const auto& location = *lock.get<BlockLock::Location>();
        JSONValue::Array names;
        for (const Place& place : places) {
            if (location.places.contains(place.id)) {
                names.emplace_back(place.name);
            }
        }
        const bool only = location.mode == PlaceMode::only;
        object.set("kind", "location");
        object.set("mode", std::string(rawValue(location.mode)));
        object.set("places", std::move(names));
        object.set("where", only ? "only at these places" : "everywhere except these places");
        break;
    }
    case BlockLock::Kind::none:
        object.set("kind", "none");
        break;
    }
    return object;
}

JSONObject ControlReport::summary(const Block& block, bool locked, const std::vector<Place>& places,
                                  const std::string& timeZone) {
    JSONObject object;
    object.set("id", block.id.text());
    object.set("name", block.name);
    object.set("on", block.isEnabled);
    object.set("locked", locked);
    object.set("lock", lock(block.lock, places, timeZone));
    object.set("safe_search", block.safeSearch);
    object.set("adult_sites", block.presets.contains(PresetID::adult));
    const auto sites = std::count_if(block.websites.begin(), block.websites.end(),
                                     [](const WebsiteRule& rule) { return !rule.isException; });
    object.set("site_count", static_cast<std::int64_t>(sites));
    object.set("app_count", static_cast<std::int64_t>(block.apps.size()));
    std::vector<std::string> categories;
    for (const PresetID preset : block.presets) {
        if (preset != PresetID::adult) {
            categories.emplace_back(rawValue(preset));
        }
    }
    if (!categories.empty()) {
        std::sort(categories.begin(), categories.end());
        object.set("categories", texts(categories));
    }
    if (block.freezesMac) {
        object.set("freezes_mac", true);
    }
    return object;
}

JSONValue ControlReport::block(const Block& block, bool locked, bool inSession,
                               const std::vector<Place>& places, const std::string& timeZone) {
    JSONObject object = removing(summary(block, locked, places, timeZone), {"site_count", "app_count"});
    ShownList sites;
    ShownList exceptions;
    bool anyExceptions = false;
    for (const WebsiteRule& rule : block.websites) {
        (rule.isException ? exceptions : sites).add(rule.pattern);
        anyExceptions = anyExceptions || rule.isException;
    }
    ShownList apps;
    for (const AppRule& app : block.apps) {
        apps.add(app.displayName);
    }
    bool cut = sites.putInto(object, "sites");
    cut = apps.putInto(object, "apps") || cut;
    if (anyExceptions) {
        cut = exceptions.putInto(object, "exceptions") || cut;
    }
    if (cut) {
        object.set("note", notShownNote());
    }
    if (inSession) {
        object.set("in_session", true);
    }
    return object;
}

JSONObject ControlReport::changes(const ControlMerge& merge) {
    JSONObject object;
    bool cut = false;
    if (!merge.added.empty()) {
        cut = shownTexts(merge.added).putInto(object, "added") || cut;
    }
    if (!merge.already.empty()) {
        cut = shownTexts(merge.already).putInto(object, "already_there") || cut;
    }
    if (!merge.rejected.empty()) {
        ShownList rejected;
        for (const ControlRejected& entry : merge.rejected) {
            std::string shown = shortenedText(entry.entry, ControlReport::shownCharacters);
            const std::size_t bytes = shown.size() + entry.reason.size();
            rejected.add(JSONValue::object({{"entry", std::move(shown)}, {"reason", entry.reason}}), bytes);
        }
        cut = rejected.putInto(object, "rejected") || cut;
    }
    if (cut) {
        object.set("note", notShownNote());
    }
    return object;
}

JSONValue ControlReport::session(const Session& session, Date now, const std::string& timeZone) {
    const double left = std::max(0.0, session.endsAt - now);
    return JSONValue::object({
        {"block", session.blockName},
        {"tier", std::string(rawValue(session.tier))},
        {"started", time(session.startedAt, timeZone)},
        {"ends", time(session.endsAt, timeZone)},
        {"minutes_left", whole(std::ceil(left / 60.0))},
    });
}

JSONValue ControlReport::record(const SessionRecord& record, const std::string& timeZone) {
    return JSONValue::object({
        {"block", record.blockName},
        {"tier", std::string(rawValue(record.tier))},
        {"started", time(record.startedAt, timeZone)},
        {"ended", time(record.endedAt, timeZone)},
        {"minutes", cutMinutes((record.endedAt - record.startedAt) / 60.0)},
        {"ended_early", record.endedEarly},
    });
}

JSONValue ControlReport::stats(const std::vector<SessionRecord>& records,
                               const std::vector<BlockedEvent>& blocked, const DateInterval& interval,
                               const std::string& timeZone) {
    // Seconds are summed and turned into minutes once, so whole seconds add
    // up exactly (three sessions of 40 s are 2 minutes, not a hair less).
    std::int64_t sessions = 0;
    std::int64_t endedEarly = 0;
    double totalSeconds = 0;
    std::map<std::string, double> secondsByBlock;
    for (const SessionRecord& record : records) {
        if (!interval.contains(record.endedAt)) {
            continue;
        }
        const double seconds = record.endedAt - record.startedAt;
        ++sessions;
        endedEarly += record.endedEarly ? 1 : 0;
        totalSeconds += seconds;
        secondsByBlock[record.blockName] += seconds;
    }
    std::map<std::string, std::int64_t> counts;
    for (const BlockedEvent& event : blocked) {
        if (interval.contains(event.at)) {
            ++counts[event.identifier];
        }
    }
    JSONObject byBlock;
    for (const auto& [name, seconds] : secondsByBlock) {
        byBlock.set(name, cutMinutes(seconds / 60.0));
    }
    JSONObject recentlyBlocked;
    for (const auto& [identifier, count] : counts) {
        recentlyBlocked.set(identifier, count);
    }
    return JSONValue::object({
        {"from", time(interval.start, timeZone)},
        {"to", time(interval.end, timeZone)},
        {"sessions", sessions},
        {"focused_minutes", cutMinutes(totalSeconds / 60.0)},
        {"ended_early", endedEarly},
        {"minutes_by_block", std::move(byBlock)},
        {"recently_blocked", std::move(recentlyBlocked)},
        {"note", "recently_blocked covers only the last 50 things blocked."},
    });
}

std::string ControlReport::text(const JSONValue& value) {
    return repairedUTF8(value.line());
}

JSONObject ControlReport::removing(const JSONObject& object, std::initializer_list<std::string_view> keys) {
    JSONObject result;
    for (const auto& [key, value] : object) {
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
            result.set(key, value);
        }
    }
    return result;
}

} // namespace halvenmoor
