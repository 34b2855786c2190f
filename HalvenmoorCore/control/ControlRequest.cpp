#include "HalvenmoorCore/control/ControlRequest.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <map>

#include "HalvenmoorCore/control/ControlArguments.h"
#include "HalvenmoorCore/control/ControlText.h"
#include "HalvenmoorCore/control/ControlTime.h"
#include "HalvenmoorCore/support/Hashing.h"
#include "HalvenmoorCore/support/Text.h"

namespace halvenmoor {

namespace {

using ArgumentTable = std::map<std::string, std::vector<std::string>, std::less<>>;

const ArgumentTable& argumentTable() {
    static const ArgumentTable table = {
        {"get_status", {}},
        {"list_blocks", {}},
        {"list_sessions", {}},
        {"get_stats", {"start_day", "end_day"}},
        {"create_block", {"name", "sites", "apps", "safe_search", "adult_sites", "lock", "on"}},
        {"add_to_block", {"block", "sites", "apps", "safe_search", "adult_sites"}},
        {"turn_on_block", {"block"}},
        {"set_lock", {"block", "lock", "turn_on"}},
        {"start_session", {"block", "minutes", "tier"}},
        {"list_installed_apps", {"query"}},
    };
    return table;
}

// Maximal runs of letters; everything else separates words.
std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> result;
    CharacterScanner characters(text);
    std::string word;
    while (const auto character = characters.next()) {
        if (isLetter(*character)) {
            word += *character;
        } else if (!word.empty()) {
            result.push_back(std::move(word));
            word.clear();
        }
    }
    if (!word.empty()) {
        result.push_back(std::move(word));
    }
    return result;
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

bool hasWord(const std::vector<std::string>& words, std::initializer_list<std::string_view> candidates) {
    return std::any_of(words.begin(), words.end(), [&](const std::string& word) {
        return std::find(candidates.begin(), candidates.end(), word) != candidates.end();
    });
}

} // namespace

const std::set<std::string, std::less<>>& ControlRequest::toolNames() {
    static const std::set<std::string, std::less<>> names = [] {
        std::set<std::string, std::less<>> result;
        for (const auto& [tool, arguments] : argumentTable()) {
            result.insert(tool);
        }
        return result;
    }();
    return names;
}

const std::vector<std::string>* ControlRequest::argumentNames(std::string_view tool) {
    const auto found = argumentTable().find(tool);
    return found == argumentTable().end() ? nullptr : &found->second;
}

ControlRefusal ControlRequest::refusalForUnknownTool(std::string_view name) {
    const std::string lower = lowercased(name);
    const std::vector<std::string> nameWords = words(lower);
    if (contains(lower, "setting") || contains(lower, "password")) {
        return ControlRefusal::settings();
    }
    if (contains(lower, "exception") || contains(lower, "allow") || contains(lower, "whitelist")) {
        return ControlRefusal::exception();
    }
    if (contains(lower, "unlock")) {
        return ControlRefusal::unlock();
    }
    if (contains(lower, "delete")) {
        return ControlRefusal::deleteBlock();
    }
    if (contains(lower, "remove")) {
        if (hasWord(nameWords, {"app", "apps"})) {
            return ControlRefusal::removeApp();
        }
        if (hasWord(nameWords, {"lock", "locks"})) {
            return ControlRefusal::removeLock();
        }
        return ControlRefusal::removeSite();
    }
    if (hasWord(nameWords, {"end", "stop", "cancel", "finish"}) && contains(lower, "session")) {
        return ControlRefusal::endSession();
    }
    if (hasWord(nameWords, {"off", "pause"}) || contains(lower, "disable") || contains(lower, "enabled")) {
        return ControlRefusal::turnOff();
    }
    return ControlRefusal("There's no tool called " + std::string(name) + ".");
}

ControlRefusal ControlRequest::refusalForUnknownArgument(std::string_view name) {
    const std::string lower = lowercased(name);
    if (contains(lower, "exception") || contains(lower, "allow")) {
        return ControlRefusal::exception();
    }
    if (contains(lower, "password")) {
        return ControlRefusal::password();
    }
    if (contains(lower, "remove") || contains(lower, "delete")) {
        return ControlRefusal::removeSite();
    }
    if (lower == "enabled" || contains(lower, "off")) {
        return ControlRefusal::turnOff();
    }
    return ControlRefusal("\u201C" + std::string(name) + "\u201D isn't something this tool takes.");
}

namespace {

// A day as the chat wrote it, "YYYY-MM-DD": the pieces between hyphens that
// are whole numbers must be exactly three. No text means today.
Date dayNamed(const std::optional<std::string>& text, Date now, const Calendar& calendar) {
    static const ControlRefusal badDay("Days are YYYY-MM-DD.");
    if (!text) {
        const auto today = calendar.startOfDay(now);
        if (!today) {
            throw badDay;
        }
        return *today;
    }
    std::vector<std::int64_t> numbers;
    std::string_view rest = *text;
    while (true) {
        const auto hyphen = rest.find('-');
        const std::string_view piece = rest.substr(0, hyphen);
        if (!piece.empty()) {
            if (const auto number = ControlText::integer(piece)) {
                numbers.push_back(*number);
            }
        }
        if (hyphen == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(hyphen + 1);
    }
    if (numbers.size() != 3) {
        throw badDay;
    }
    const auto day = ControlTime::day(calendar, numbers[0], numbers[1], numbers[2]);
    if (!day) {
        throw badDay;
    }
    return *day;
}

ControlRequest readStats(const ControlArguments& arguments, Date now, const Calendar& calendar) {
    const auto startText = arguments.text("start_day");
    const auto endText = arguments.text("end_day");
    const Date first = dayNamed(startText, now, calendar);
    const Date last = endText ? dayNamed(endText, now, calendar) : first;
    static const ControlRefusal backwards("The start day comes after the end day.");
    if (first > last) {
        throw backwards;
    }
    const auto end = calendar.addingDays(last, 1);
    if (!end) {
        throw backwards;
    }
    // Counted in calendar days, so a span that gains an hour from the clock
    // changes is still the same number of days.
    const auto limit = calendar.addingDays(first, ControlRequest::maxStatsDays);
    if (!limit || *end > *limit) {
        throw ControlRefusal("Ask for a year at most.");
    }
    return ControlRequest{ControlRequest::GetStats{DateInterval{first, *end}}};
}

// "sites", "apps", "safe_search" and "adult_sites". Adding to a block takes
// the switches strictly: false would ask to take something away.
ControlAdditions readAdditions(const ControlArguments& arguments, bool strict) {
    ControlAdditions add;
    add.sites = arguments.list("sites");
    add.apps = arguments.list("apps");
    if (const auto safeSearch = arguments.boolean("safe_search")) {
        if (strict && !*safeSearch) {
            throw ControlRefusal::safeSearchOff();
        }
        add.safeSearch = *safeSearch;
    }
    if (const auto adultSites = arguments.boolean("adult_sites")) {
        if (strict && !*adultSites) {
            throw ControlRefusal::removeSite();
        }
        add.adultSites = *adultSites;
    }
    return add;
}

ControlRequest readCreateBlock(const ControlArguments& arguments, Date now, const Calendar& calendar) {
    ControlRequest::CreateBlock create;
    const auto name = arguments.text("name");
    create.name = name ? std::string(trimmedWhitespace(*name)) : std::string();
    if (create.name.empty()) {
        throw ControlRefusal("A block needs a name.");
    }
    create.add = readAdditions(arguments, false);
    if (create.add.isEmpty()) {
        throw ControlRefusal("Give at least one site or app, or safe_search: true.");
    }
    if (const JSONValue* lock = arguments.value("lock")) {
        create.lock = ControlLock::read(*lock, now, calendar);
    }
    create.on = arguments.boolean("on").value_or(true);
    return ControlRequest{std::move(create)};
}

ControlRequest readAddToBlock(const ControlArguments& arguments) {
    ControlRequest::AddToBlock add;
    add.add = readAdditions(arguments, true);
    if (add.add.isEmpty()) {
        throw ControlRefusal("Give at least one site or app to add, or safe_search: true.");
    }
    add.block = arguments.block();
    return ControlRequest{std::move(add)};
}

ControlRequest readSetLock(const ControlArguments& arguments, Date now, const Calendar& calendar) {
    const JSONValue* lock = arguments.value("lock");
    if (!lock) {
        throw ControlRefusal("Say which lock: timer, time_range, restart or location.");
    }
    ControlRequest::SetLock set{arguments.block(), ControlLock::read(*lock, now, calendar), true};
    set.turnOn = arguments.boolean("turn_on").value_or(true);
    return ControlRequest{std::move(set)};
}

ControlRequest readStartSession(const ControlArguments& arguments) {
    ControlRequest::StartSession start;
    const auto minutes = arguments.wholeNumber("minutes");
    if (!minutes) {
        throw ControlRefusal("Say how many minutes.");
    }
    start.minutes = *minutes;
    const auto tierText = arguments.text("tier");
    const auto tier = tierFromRaw(tierText ? lowercased(*tierText) : std::string("firm"));
    if (!tier) {
        throw ControlRefusal("The tier is gentle or firm.");
    }
    start.tier = *tier;
    start.block = arguments.block();
    return ControlRequest{std::move(start)};
}

ControlRequest readListInstalledApps(const ControlArguments& arguments) {
    auto query = arguments.text("query");
    if (query && query->empty()) {
        query.reset();
    }
    return ControlRequest{ControlRequest::ListInstalledApps{std::move(query)}};
}

ControlRequest read(std::string_view tool, const ControlArguments& arguments, Date now,
                    const Calendar& calendar) {
    if (tool == "get_status") {
        return ControlRequest{ControlRequest::GetStatus{}};
    }
    if (tool == "list_blocks") {
        return ControlRequest{ControlRequest::ListBlocks{}};
    }
    if (tool == "list_sessions") {
        return ControlRequest{ControlRequest::ListSessions{}};
    }
    if (tool == "get_stats") {
        return readStats(arguments, now, calendar);
    }
    if (tool == "create_block") {
        return readCreateBlock(arguments, now, calendar);
    }
    if (tool == "add_to_block") {
        return readAddToBlock(arguments);
    }
    if (tool == "turn_on_block") {
        return ControlRequest{ControlRequest::TurnOnBlock{arguments.block()}};
    }
    if (tool == "set_lock") {
        return readSetLock(arguments, now, calendar);
    }
    if (tool == "start_session") {
        return readStartSession(arguments);
    }
    return readListInstalledApps(arguments);
}

std::size_t hashTexts(std::size_t seed, const std::vector<std::string>& texts) {
    for (const std::string& text : texts) {
        seed = hashCombine(seed, std::hash<std::string>{}(text));
    }
    return hashCombine(seed, texts.size());
}

} // namespace

ControlRequest::Parsed ControlRequest::parse(std::string_view tool, const JSONValue& arguments, Date now,
                                             const Calendar& calendar) {
    const std::vector<std::string>* names = argumentNames(tool);
    if (!names) {
        return refusalForUnknownTool(tool);
    }
    static const JSONObject noArguments;
    const JSONObject* object = arguments.isNull() ? &noArguments : arguments.asObject();
    if (!object) {
        return ControlRefusal("The arguments must be an object.");
    }
    const ControlArguments reader(*object);
    if (const auto unknown = reader.firstUnknownKey(*names)) {
        return refusalForUnknownArgument(*unknown);
    }
    try {
        return read(tool, reader, now, calendar);
    } catch (const ControlRefusal& refusal) {
        return refusal;
    } catch (const std::exception&) {
        return ControlRefusal("Couldn't read the arguments.");
    }
}

} // namespace halvenmoor

std::size_t
std::hash<halvenmoor::ControlAdditions>::operator()(const halvenmoor::ControlAdditions& add) const {
    using namespace halvenmoor;
    std::size_t seed = hashTexts(0, add.sites);
    seed = hashTexts(seed, add.apps);
    return hashCombine(seed, (add.safeSearch ? 1u : 0u) | (add.adultSites ? 2u : 0u));
}

std::size_t
std::hash<halvenmoor::ControlRequest>::operator()(const halvenmoor::ControlRequest& request) const {
    using namespace halvenmoor;
    std::size_t seed = std::hash<std::size_t>{}(request.payload.index());
    std::visit(
        [&](const auto& payload) {
            using T = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<T, ControlRequest::GetStats>) {
                seed = hashCombine(seed, std::hash<double>{}(payload.days.start.sinceReference));
                seed = hashCombine(seed, std::hash<double>{}(payload.days.end.sinceReference));
            } else if constexpr (std::is_same_v<T, ControlRequest::CreateBlock>) {
                seed = hashCombine(seed, std::hash<std::string>{}(payload.name));
                seed = hashCombine(seed, std::hash<ControlAdditions>{}(payload.add));
                seed = hashCombine(seed, payload.lock ? std::hash<ControlLock>{}(*payload.lock) : 0);
                seed = hashCombine(seed, payload.on ? 1 : 0);
            } else if constexpr (std::is_same_v<T, ControlRequest::AddToBlock>) {
                seed = hashCombine(seed, std::hash<std::string>{}(payload.block));
                seed = hashCombine(seed, std::hash<ControlAdditions>{}(payload.add));
            } else if constexpr (std::is_same_v<T, ControlRequest::TurnOnBlock>) {
                seed = hashCombine(seed, std::hash<std::string>{}(payload.block));
            } else if constexpr (std::is_same_v<T, ControlRequest::SetLock>) {
                seed = hashCombine(seed, std::hash<std::string>{}(payload.block));
                seed = hashCombine(seed, std::hash<ControlLock>{}(payload.lock));
                seed = hashCombine(seed, payload.turnOn ? 1 : 0);
            } else if constexpr (std::is_same_v<T, ControlRequest::StartSession>) {
                seed = hashCombine(seed, std::hash<std::string>{}(payload.block));
                seed = hashCombine(seed, std::hash<std::int64_t>{}(payload.minutes));
                seed = hashCombine(seed, static_cast<std::size_t>(payload.tier));
            } else if constexpr (std::is_same_v<T, ControlRequest::ListInstalledApps>) {
                seed = hashCombine(seed, payload.query ? std::hash<std::string>{}(*payload.query) : 0);
            }
        },
        request.payload);
    return seed;
}
