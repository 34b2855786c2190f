#include "HalvenmoorCore/model/BlockLock.h"

#include <algorithm>
#include <exception>

#include "HalvenmoorCore/support/Crypto.h"
#include "HalvenmoorCore/support/EnumNames.h"

namespace halvenmoor {

namespace {

constexpr EnumNames<BlockLock::Kind, 8> caseNames{
    "BlockLock", {"none", "timer", "timeRange", "randomText", "delay", "restart", "password", "location"}};

template <class... Handlers> struct Overloaded : Handlers... { using Handlers::operator()...; };
template <class... Handlers> Overloaded(Handlers...) -> Overloaded<Handlers...>;

bool timeRangeHolds(const BlockLock::TimeRange& range, Date now, const Calendar& calendar) {
    const auto parts = calendar.parts(now);
    // An unknown time of day keeps the lock engaged.
    if (!parts) {
        return true;
    }
    const auto today = weekdayFromRaw(parts->weekday);
    if (!today) {
        return true;
    }
    const Weekday previousDay =
        *today == Weekday::sunday ? Weekday::saturday : static_cast<Weekday>(parts->weekday - 1);
    const std::int64_t t = static_cast<std::int64_t>(parts->hour) * 60 + parts->minute;
    const std::int64_t s = range.start.minutesSinceMidnight();
    const std::int64_t e = range.end.minutesSinceMidnight();
    if (s < e) {
        return range.days.contains(*today) && s <= t && t < e;
    }
    // The window runs past midnight: tonight's part belongs to today, this
    // morning's part to the previous day.
    if (range.days.contains(*today) && t >= s) {
        return true;
    }
    return range.days.contains(previousDay) && t < e;
}

Bytes derivePasswordKey(std::string_view text, const Bytes& salt) {
    return pbkdf2Sha256(text, salt, BlockLock::passwordIterations, BlockLock::passwordHashLength);
}

} // namespace

BlockLock BlockLock::password(std::string_view text) {
    return password(text, [](std::span<std::uint8_t> out) { secureRandomBytes(out); });
}

BlockLock BlockLock::password(std::string_view text, const RandomBytes& randomBytes) {
    // The source throws (RandomSourceError) rather than hand back a weak
    // salt, so a failing source makes no lock at all.
    Bytes salt(passwordSaltLength);
    randomBytes(salt);
    Bytes hash = derivePasswordKey(text, salt);
    return BlockLock(Password{std::move(salt), std::move(hash)});
}

bool BlockLock::isEngaged(Date now, const Calendar& calendar, const std::optional<std::string>& bootID,
                          const PlacePresence& presence) const {
    return std::visit(
        Overloaded{
            [](const None&) { return false; },
            [&](const Timer& timer) { return now < timer.until; },
            [&](const TimeRange& range) { return timeRangeHolds(range, now, calendar); },
            [](const RandomText&) { return true; },
            [](const Delay&) { return true; },
            [&](const Restart& restart) { return !bootID || *bootID == restart.bootID; },
            [](const Password&) { return true; },
            [&](const Location& location) { return presence.applies(location.mode, location.places); },
        },
        payload);
}

bool BlockLock::hasRunOut(Date now, const std::optional<std::string>& bootID) const {
    if (const auto* timer = get<Timer>()) {
        return now >= timer->until;
    }
    if (const auto* restart = get<Restart>()) {
        return bootID && *bootID != restart->bootID;
    }
    return false;
}

bool BlockLock::canBeSolved() const {
    switch (kind()) {
    case Kind::randomText:
    case Kind::delay:
    case Kind::password:
        return true;
    default:
        return false;
    }
}

bool BlockLock::accepts(std::string_view password) const {
    const auto* stored = get<Password>();
    if (!stored) {
        return false;
    }
    Bytes derived;
    try {
        derived = derivePasswordKey(password, stored->salt);
    } catch (const std::exception&) {
        // A text the derivation can't take is not the password.
        return false;
    }
    return constantTimeEquals(derived, stored->hash);
}

std::string_view caseName(BlockLock::Kind kind) {
    return caseNames.rawText(kind);
}

Json toJson(const BlockLock& lock, const JsonCodec& codec) {
    const std::string_view name = caseName(lock.kind());
    return std::visit(
        Overloaded{
            [&](const BlockLock::None&) { return tagged(name); },
            [&](const BlockLock::Timer& timer) {
                return tagged(name, JsonObjectWriter(codec).put("until", timer.until).done());
            },
            [&](const BlockLock::TimeRange& range) {
                return tagged(name, JsonObjectWriter(codec)
                                        .put("start", range.start)
                                        .put("end", range.end)
                                        .put("days", range.days)
                                        .done());
            },
            [&](const BlockLock::RandomText& text) {
                return tagged(name, JsonObjectWriter(codec).put("_0", text.challenge).done());
            },
            [&](const BlockLock::Delay& delay) {
                return tagged(name, JsonObjectWriter(codec).put("seconds", delay.seconds).done());
            },
            [&](const BlockLock::Restart& restart) {
                return tagged(name, JsonObjectWriter(codec).put("bootID", restart.bootID).done());
            },
            [&](const BlockLock::Password& password) {
                return tagged(
                    name,
                    JsonObjectWriter(codec).put("salt", password.salt).put("hash", password.hash).done());
            },
            [&](const BlockLock::Location& location) {
                return tagged(
                    name,
                    JsonObjectWriter(codec).put("_0", location.mode).put("places", location.places).done());
            },
        },
        lock.payload);
}

void fromJson(const Json& json, BlockLock& lock, const JsonCodec& codec) {
    const TaggedCase found = readTagged(json, caseNames.names, caseNames.typeName);
    const JsonObjectReader reader(found.payload, codec, "BlockLock");
    using Kind = BlockLock::Kind;
    // readTagged gives one of the names, so the case is always found.
    switch (caseNames.parseRaw(found.name).value_or(Kind::none)) {
    case Kind::none:
        lock = BlockLock::none();
        return;
    case Kind::timer:
        lock = BlockLock::timer(reader.required<Date>("until"));
        return;
    case Kind::timeRange: {
        auto start = reader.required<HourMinute>("start");
        auto end = reader.required<HourMinute>("end");
        lock = BlockLock::timeRange(start, end, reader.required<std::set<Weekday>>("days"));
        return;
    }
    case Kind::randomText:
        lock = BlockLock::randomText(reader.required<ChallengeSpec>("_0"));
        return;
    case Kind::delay:
        lock = BlockLock::delay(reader.required<std::int64_t>("seconds"));
        return;
    case Kind::restart:
        lock = BlockLock::restart(reader.required<std::string>("bootID"));
        return;
    case Kind::password:
        lock = BlockLock(BlockLock::Password{reader.required<Bytes>("salt"), reader.required<Bytes>("hash")});
        return;
    case Kind::location: {
        const auto mode = reader.required<PlaceMode>("_0");
        lock = BlockLock::location(mode, reader.required<std::set<Uuid>>("places"));
        return;
    }
    }
}

} // namespace halvenmoor
