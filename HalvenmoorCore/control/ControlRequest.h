#pragma once

// One tool call from the AI client in typed form, and what a call may name:
// the ten tools, the argument names each takes, and the most helpful
// refusal for a name that is neither. Parsing only decides whether the tool
// exists and every argument has the right name, type and form; whether the
// request is allowed is decided by ControlRules.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "HalvenmoorCore/control/ControlLock.h"
#include "HalvenmoorCore/control/ControlRefusal.h"
#include "HalvenmoorCore/control/JSONValue.h"
#include "HalvenmoorCore/model/Schedule.h"
#include "HalvenmoorCore/model/Tier.h"
#include "HalvenmoorCore/support/Calendar.h"
#include "HalvenmoorCore/support/Date.h"

namespace halvenmoor {

// The sites, apps and switches a request asks to add, as typed; ControlRules
// reads and checks them.
struct ControlAdditions {
    std::vector<std::string> sites;
    std::vector<std::string> apps;
    bool safeSearch = false; // switch strict SafeSearch on
    bool adultSites = false; // add the built-in list of adult sites

    bool isEmpty() const { return sites.empty() && apps.empty() && !safeSearch && !adultSites; }

    bool operator==(const ControlAdditions&) const = default;
};

struct ControlRequest {
    struct GetStatus {
        bool operator==(const GetStatus&) const = default;
    };
    struct ListBlocks {
        bool operator==(const ListBlocks&) const = default;
    };
    // From the start of the first day to the start of the day after the last.
    struct GetStats {
        DateInterval days;
        bool operator==(const GetStats&) const = default;
    };
    struct CreateBlock {
        std::string name; // trimmed, never empty
        ControlAdditions add;
        std::optional<ControlLock> lock;
        bool on = true;
        bool operator==(const CreateBlock&) const = default;
    };
    struct AddToBlock {
        std::string block; // a block's name or identifier, trimmed, never empty
        ControlAdditions add;
        bool operator==(const AddToBlock&) const = default;
    };
    struct TurnOnBlock {
        std::string block;
        bool operator==(const TurnOnBlock&) const = default;
    };
    struct SetLock {
        std::string block;
        ControlLock lock;
        bool turnOn = true;
        bool operator==(const SetLock&) const = default;
    };
    struct ListSessions {
        bool operator==(const ListSessions&) const = default;
    };
    struct StartSession {
        std::string block;
        std::int64_t minutes = 0; // any whole number; the rules test the range
        Tier tier = Tier::firm;
        bool operator==(const StartSession&) const = default;
    };
    struct ListInstalledApps {
        std::optional<std::string> query; // never empty
        bool operator==(const ListInstalledApps&) const = default;
    };

    // In the order of the tool list.
    using Payload = std::variant<GetStatus, ListBlocks, GetStats, CreateBlock, AddToBlock, TurnOnBlock,
                                 SetLock, ListSessions, StartSession, ListInstalledApps>;
    enum class Kind {
        getStatus,
        listBlocks,
        getStats,
        createBlock,
        addToBlock,
        turnOnBlock,
        setLock,
        listSessions,
        startSession,
        listInstalledApps
    };

    Payload payload;

    Kind kind() const { return static_cast<Kind>(payload.index()); }
    template <class T> const T* get() const { return std::get_if<T>(&payload); }

    // Either a request or the refusal of its first problem.
    using Parsed = std::variant<ControlRequest, ControlRefusal>;

    // Reads one tool call: arguments null count as an empty object; `now`
    // and `calendar` (the user's) fix what "today", "minutes" and a date
    // without a zone mean. Never throws, keeps no state.
    static Parsed parse(std::string_view tool, const JSONValue& arguments, Date now,
                        const Calendar& calendar);

    // The ten tool names, matched exactly (case, underscores and spaces count).
    static const std::set<std::string, std::less<>>& toolNames();
    // The argument names a tool takes; nothing for a name that isn't a tool.
    static const std::vector<std::string>* argumentNames(std::string_view tool);

    // For a name that is not one of the ten tools.
    static ControlRefusal refusalForUnknownTool(std::string_view name);
    // For an argument name the tool doesn't take.
    static ControlRefusal refusalForUnknownArgument(std::string_view name);

    // The longest span of days get_stats answers for.
    static constexpr int maxStatsDays = 367;

    bool operator==(const ControlRequest&) const = default;
};

} // namespace halvenmoor

template <> struct std::hash<halvenmoor::ControlAdditions> {
    std::size_t operator()(const halvenmoor::ControlAdditions& additions) const;
};

template <> struct std::hash<halvenmoor::ControlRequest> {
    std::size_t operator()(const halvenmoor::ControlRequest& request) const;
};
