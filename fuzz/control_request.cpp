// A tool call's name and arguments come from an AI client. Whatever they
// are, parsing gives a request or one refusal, the same every time, never a
// crash; a request holds only values of the promised form; and what the app
// then does with it (reading sites and apps, merging them into a block,
// testing the change, tying a lock to the machine, writing the report)
// stays sound.
//
// Input: the tool name, a line feed, then the arguments as JSON (nothing
// for none).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "HalvenmoorCore/control/ControlLock.h"
#include "HalvenmoorCore/control/ControlReport.h"
#include "HalvenmoorCore/control/ControlRequest.h"
#include "HalvenmoorCore/control/ControlRules.h"
#include "HalvenmoorCore/model/AppChoice.h"
#include "HalvenmoorCore/support/Text.h"
#include "fuzz/Require.h"

namespace {

using namespace halvenmoor;
using halvenmoor::fuzz::require;

const Calendar& calendar() {
    static const Calendar berlin("Europe/Berlin", 2);
    return berlin;
}

// Late on the Saturday before the clocks go forward.
const Date now = Date::fromUnix(1774737000);

const std::vector<Place>& places() {
    static const std::vector<Place> saved = {
        {*Uuid::parse("11111111-1111-1111-1111-111111111111"), "Home", 52.5, 13.4, 200},
        {*Uuid::parse("22222222-2222-2222-2222-222222222222"), " home ", 52.6, 13.5, 300},
        {*Uuid::parse("33333333-3333-3333-3333-333333333333"), "Gym", 52.7, 13.6, 100},
    };
    return saved;
}

const std::vector<AppChoice>& installed() {
    // One the system can't tell when it runs: a block must never take it.
    static const std::vector<AppChoice> apps = {
        {"com.tinyspeck.slackmacgap", "Slack", std::string("/Applications/Slack.app")},
        {"com.apple.systempreferences", "System Settings", std::nullopt},
        {"com.example.game", "Game", std::nullopt},
        {"com.example.launched", "Launched", std::nullopt, false},
    };
    return apps;
}

const ControlRules& rules() {
    static const ControlRules value([](std::string_view id) { return id != "com.apple.loginwindow"; });
    return value;
}

Block stored() {
    Block block;
    block.id = *Uuid::parse("AAAAAAAA-0000-4000-8000-000000000001");
    block.name = "Work";
    block.websites = {{"news.example", false}, {"news.example/sport", true}};
    block.apps = {installed()[0]};
    block.isEnabled = true;
    block.lock = BlockLock::timer(now + 3600);
    return block;
}

void requireReport(const JSONValue& value) {
    const std::string text = ControlReport::text(value);
    require(text.find('\n') == std::string::npos);
    require(JSONValue::parse(text).has_value());
}

void requireOneWayGrowth(const Block& before, const Block& after) {
    for (const auto& rule : before.websites) {
        require(std::find(after.websites.begin(), after.websites.end(), rule) != after.websites.end());
    }
    for (const auto& app : before.apps) {
        require(std::find(after.apps.begin(), after.apps.end(), app) != after.apps.end());
    }
    require(std::includes(after.presets.begin(), after.presets.end(), before.presets.begin(),
                          before.presets.end()));
    require(!before.isEnabled || after.isEnabled);
    require(!before.safeSearch || after.safeSearch);
}

ControlMerge merged(const ControlAdditions& add, Block block) {
    auto sites = ControlRules::sites(add.sites);
    auto apps = rules().apps(add.apps, installed());
    for (const auto& rule : sites.rules) {
        require(!rule.isException && rule.pattern != "*");
    }
    for (const auto& app : apps.rules) {
        require(app.bundleID != "com.example.launched");
    }
    sites.rejected.insert(sites.rejected.end(), apps.rejected.begin(), apps.rejected.end());
    require(sites.rejected.size() <= add.sites.size() + add.apps.size());
    ControlMerge merge = ControlRules::merge(sites.rules, apps.rules, add.safeSearch, add.adultSites,
                                             std::move(sites.rejected), std::move(block));
    requireReport(JSONValue(ControlReport::changes(merge)));
    return merge;
}

std::optional<BlockLock> tied(const ControlLock& lock) {
    try {
        return lock.blockLock(std::string("boot"), places(), true, true);
    } catch (const ControlRefusal& refusal) {
        require(!refusal.message().empty());
        return std::nullopt;
    }
}

void exercise(const ControlRequest& request) {
    const std::string zone = "Europe/Berlin";
    if (const auto* stats = request.get<ControlRequest::GetStats>()) {
        require(stats->days.start < stats->days.end);
        const auto limit = calendar().addingDays(stats->days.start, ControlRequest::maxStatsDays);
        require(limit && stats->days.end <= *limit);
        requireReport(ControlReport::stats({}, {}, stats->days, zone));
    } else if (const auto* create = request.get<ControlRequest::CreateBlock>()) {
        require(!create->name.empty() && trimmedWhitespace(create->name) == create->name);
        require(!create->add.isEmpty());
        Block fresh;
        fresh.id = *Uuid::parse("BBBBBBBB-0000-4000-8000-000000000001");
        fresh.name = create->name;
        fresh.isEnabled = create->on;
        ControlMerge merge = merged(create->add, fresh);
        if (create->lock) {
            if (const auto lock = tied(*create->lock)) {
                merge.block.lock = *lock;
            }
        }
        if (!rules().check(std::nullopt, merge.block, false, now, std::string("boot"))) {
            require(!merge.block.isEmpty() && !merge.block.freezesMac && !merge.block.openLimit);
            if (const auto* timer = merge.block.lock.get<BlockLock::Timer>()) {
                require(timer->until > now && timer->until - now <= ControlRules::maxTimer);
            }
        }
        requireReport(ControlReport::block(merge.block, false, false, places(), zone));
    } else if (const auto* add = request.get<ControlRequest::AddToBlock>()) {
        require(!add->block.empty() && !add->add.isEmpty());
        const Block before = stored();
        const ControlMerge merge = merged(add->add, before);
        requireOneWayGrowth(before, merge.block);
        if (!rules().check(before, merge.block, true, now, std::string("boot"))) {
            require(!merge.block.isEmpty());
        }
    } else if (const auto* set = request.get<ControlRequest::SetLock>()) {
        require(!set->block.empty());
        if (const auto* timer = set->lock.get<ControlLock::Timer>()) {
            require(std::isfinite(timer->until.sinceReference));
        }
        const Block before = stored();
        if (const auto lock = tied(set->lock)) {
            Block after = before;
            after.lock = *lock;
            after.isEnabled = after.isEnabled || set->turnOn;
            requireReport(ControlReport::lock(*lock, places(), zone));
            if (!rules().check(before, after, true, now, std::string("boot"))) {
                // A locked block's timer can only move later, within a week.
                const auto* timer = after.lock.get<BlockLock::Timer>();
                require(after.lock == before.lock ||
                        (timer && timer->until > before.lock.get<BlockLock::Timer>()->until &&
                         timer->until - now <= ControlRules::maxTimer));
            }
        }
    } else if (const auto* start = request.get<ControlRequest::StartSession>()) {
        require(!start->block.empty());
        const Block block = stored();
        if (!ControlRules::checkSession(block, start->minutes, start->tier)) {
            require(start->minutes >= 1 && start->minutes <= ControlRules::maxSessionMinutes);
            require(start->tier != Tier::locked);
            const Schedule overnight{*Uuid::parse("CCCCCCCC-0000-4000-8000-000000000001"),
                                     *Uuid::parse("DDDDDDDD-0000-4000-8000-000000000001"),
                                     Tier::gentle,
                                     {Weekday::sunday, Weekday::monday},
                                     {2, 30},
                                     {1, 0},
                                     true};
            if (const auto hit = ControlRules::scheduleInTheWay({overnight}, block, start->tier,
                                                                start->minutes, now, calendar())) {
                require(hit->at >= now && hit->at < now + static_cast<double>(start->minutes) * 60);
            }
        }
    } else if (const auto* turnOn = request.get<ControlRequest::TurnOnBlock>()) {
        require(!turnOn->block.empty() && trimmedWhitespace(turnOn->block) == turnOn->block);
    } else if (const auto* apps = request.get<ControlRequest::ListInstalledApps>()) {
        require(!apps->query || !apps->query->empty());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto lineEnd = bytes.find('\n');
    const std::string_view tool = bytes.substr(0, lineEnd);
    const std::string_view rest =
        lineEnd == std::string_view::npos ? std::string_view() : bytes.substr(lineEnd + 1);
    JSONValue arguments;
    if (!rest.empty()) {
        auto parsed = JSONValue::parse(rest);
        if (!parsed) {
            return 0;
        }
        arguments = std::move(*parsed);
    }

    const auto first = ControlRequest::parse(tool, arguments, now, calendar());
    const auto second = ControlRequest::parse(tool, arguments, now, calendar());
    require(first == second);
    if (const auto* refusal = std::get_if<ControlRefusal>(&first)) {
        require(!refusal->message().empty());
        require(refusal->message() != "Couldn't read the arguments.");
        return 0;
    }
    const auto& request = std::get<ControlRequest>(first);
    require(std::hash<ControlRequest>{}(request) ==
            std::hash<ControlRequest>{}(std::get<ControlRequest>(second)));
    exercise(request);
    return 0;
}
