#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "HalvenmoorCore/model/ChallengeSpec.h"
#include "HalvenmoorCore/model/ClosedRange.h"
#include "HalvenmoorCore/model/HourMinute.h"
#include "HalvenmoorCore/model/Place.h"
#include "HalvenmoorCore/model/PlacePresence.h"
#include "HalvenmoorCore/model/Weekday.h"
#include "HalvenmoorCore/support/Base64.h"
#include "HalvenmoorCore/support/Calendar.h"
#include "HalvenmoorCore/support/Date.h"
#include "HalvenmoorCore/support/JsonTypes.h"
#include "HalvenmoorCore/support/Uuid.h"

namespace halvenmoor {

// How hard a block (or the settings) is to switch off. A lock value never
// changes as time passes; isEngaged() answers for one moment.
struct BlockLock {
    struct None {
        bool operator==(const None&) const = default;
    };
    // Locked until that moment.
    struct Timer {
        Date until;
        bool operator==(const Timer&) const = default;
    };
    // Locked from start to end on the listed days; an end at or before the
    // start runs past midnight.
    struct TimeRange {
        HourMinute start;
        HourMinute end;
        std::set<Weekday> days;
        bool operator==(const TimeRange&) const = default;
    };
    // Opened by typing a random text of this kind.
    struct RandomText {
        ChallengeSpec challenge;
        bool operator==(const RandomText&) const = default;
    };
    // Opened by waiting out a countdown.
    struct Delay {
        std::int64_t seconds = 0;
        bool operator==(const Delay&) const = default;
    };
    // Locked until the computer restarts: the boot session identifier when it was set.
    struct Restart {
        std::string bootID;
        bool operator==(const Restart&) const = default;
    };
    // Opened by a password: PBKDF2-HMAC-SHA256 of the text with this salt.
    struct Password {
        Bytes salt;
        Bytes hash;
        bool operator==(const Password&) const = default;
    };
    // In force only at, or everywhere except, these saved places.
    struct Location {
        PlaceMode mode = PlaceMode::only;
        std::set<Uuid> places;
        bool operator==(const Location&) const = default;
    };

    // The alternatives in the order of Kind.
    using Payload = std::variant<None, Timer, TimeRange, RandomText, Delay, Restart, Password, Location>;
    enum class Kind { none, timer, timeRange, randomText, delay, restart, password, location };

    Payload payload;

    BlockLock() = default;
    explicit BlockLock(Payload value) : payload(std::move(value)) {}

    static BlockLock none() { return BlockLock(); }
    static BlockLock timer(Date until) { return BlockLock(Timer{until}); }
    static BlockLock timeRange(HourMinute start, HourMinute end, std::set<Weekday> days) {
        return BlockLock(TimeRange{start, end, std::move(days)});
    }
    static BlockLock randomText(ChallengeSpec challenge) { return BlockLock(RandomText{challenge}); }
    static BlockLock delay(std::int64_t seconds) { return BlockLock(Delay{seconds}); }
    static BlockLock restart(std::string bootID) { return BlockLock(Restart{std::move(bootID)}); }
    static BlockLock location(PlaceMode mode, std::set<Uuid> places) {
        return BlockLock(Location{mode, std::move(places)});
    }
    // A new password lock for the text exactly as typed, with a fresh 16-byte
    // salt. Throws RandomSourceError when the secure random source fails: no
    // lock is made then, never one with a predictable salt.
    static BlockLock password(std::string_view text);
    // The same with the random source given (tests make it fail).
    using RandomBytes = std::function<void(std::span<std::uint8_t>)>;
    static BlockLock password(std::string_view text, const RandomBytes& randomBytes);

    // The farthest ahead of the moment it is set that a timer may end (7 days).
    static constexpr double maxTimer = 604800;
    // The allowed seconds of a delay lock.
    static constexpr ClosedRange<std::int64_t> delayRange{10, 3600};

    static constexpr unsigned passwordIterations = 200000;
    static constexpr std::size_t passwordSaltLength = 16;
    static constexpr std::size_t passwordHashLength = 32;

    Kind kind() const { return static_cast<Kind>(payload.index()); }
    template <class T> const T* get() const { return std::get_if<T>(&payload); }
    template <class T> bool is() const { return std::holds_alternative<T>(payload); }

    // Whether the lock holds at `now`. `bootID` is the current boot session
    // identifier, none when it couldn't be read.
    bool isEngaged(Date now, const Calendar& calendar, const std::optional<std::string>& bootID,
                   const PlacePresence& presence) const;
    // Whether the lock can never hold again (a timer that passed, a restart
    // lock after a restart).
    bool hasRunOut(Date now, const std::optional<std::string>& bootID) const;
    // The kinds the user gets through by an action: random text, delay, password.
    bool canBeSolved() const;
    // True only for a password lock whose password is exactly this text.
    bool accepts(std::string_view password) const;

    bool operator==(const BlockLock&) const = default;
};

std::string_view caseName(BlockLock::Kind kind);

Json toJson(const BlockLock& lock, const JsonCodec& codec);
void fromJson(const Json& json, BlockLock& lock, const JsonCodec& codec);

} // namespace halvenmoor
