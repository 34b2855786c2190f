/*
 * Gives the small model types their text and JSON forms and turns a time of day into minutes.
 * Tiers and presets go through name tables in which the array position is the enum value, so
 * writing indexes the table and reading searches it. Weekdays are read as integers and checked
 * against their range, while website rules, app rules and times are objects with named keys.
 */
#include "HalvenmoorCore/model/AppRule.h"
#include "HalvenmoorCore/model/HourMinute.h"
#include "HalvenmoorCore/model/PresetID.h"
#include "HalvenmoorCore/model/Tier.h"
#include "HalvenmoorCore/model/WebsiteRule.h"
#include "HalvenmoorCore/model/Weekday.h"
#include "HalvenmoorCore/support/Saturating.h"

namespace halvenmoor {

namespace {

// The order must match Tier's declaration: firm has the value 1, so its text has to stand at index
// 1.
constexpr std::array<std::string_view, 3> tierNames{"gentle", "firm", "locked"};
// The same rule holds for PresetID, from social at 0 to shopping at 11.
constexpr std::array<std::string_view, 12> presetNames{"social", "video",        "news",  "adult",
                                                       "gambling", "games",    "dating", "distractions",
                                                       "email",  "proxies",    "search", "shopping"};

} // namespace

// The range test comes before the cast, so 1 and 7 convert while 0 and 8 give nothing.
std::optional<Weekday> weekdayFromRaw(long long raw) {
    if (raw < 1 || raw > 7) {
        return std::nullopt;
    }
    return static_cast<Weekday>(raw);
}

Json toJson(Weekday day, const JsonCodec&) { return Json(rawValue(day)); }

void fromJson(const Json& json, Weekday& day, const JsonCodec&) {
    // Accepting the full 64-bit range here leaves the range check to weekdayFromRaw, so a 9 is
    // reported as an invalid Weekday together with its value.
    const auto raw = decodeInteger(json, std::numeric_limits<std::int64_t>::min(),
                                   std::numeric_limits<std::int64_t>::max());
    const auto weekday = weekdayFromRaw(raw);
    if (!weekday) {
        throw JsonError("Cannot initialize Weekday from invalid value " + std::to_string(raw) + ".");
    }
    day = *weekday;
}

// Indexes without a bounds check, so the value must be a declared Tier.
std::string_view rawValue(Tier tier) { return tierNames[static_cast<std::size_t>(tier)]; }

// The match is exact and case-sensitive: "firm" gives index 1, "Firm" gives nothing.
std::optional<Tier> tierFromRaw(std::string_view raw) {
    for (std::size_t i = 0; i < tierNames.size(); ++i) {
        if (tierNames[i] == raw) {
            return static_cast<Tier>(i);
        }
    }
    return std::nullopt;
}

Json toJson(Tier tier, const JsonCodec&) { return Json(std::string(rawValue(tier))); }

void fromJson(const Json& json, Tier& tier, const JsonCodec&) {
    // The result of decodeRawText is cast unchanged, so it must be the position in tierNames.
    tier = static_cast<Tier>(decodeRawText(json, tierNames, "Tier"));
}

std::string_view rawValue(PresetID preset) { return presetNames[static_cast<std::size_t>(preset)]; }

std::optional<PresetID> presetFromRaw(std::string_view raw) {
    for (std::size_t i = 0; i < presetNames.size(); ++i) {
        if (presetNames[i] == raw) {
            return static_cast<PresetID>(i);
        }
    }
    return std::nullopt;
}

Json toJson(PresetID preset, const JsonCodec&) { return Json(std::string(rawValue(preset))); }

void fromJson(const Json& json, PresetID& preset, const JsonCodec&) {
    preset = static_cast<PresetID>(decodeRawText(json, presetNames, "PresetID"));
}

Json toJson(const WebsiteRule& rule, const JsonCodec& codec) {
    return JsonObjectWriter(codec).put("pattern", rule.pattern).put("isException", rule.isException).done();
}

void fromJson(const Json& json, WebsiteRule& rule, const JsonCodec& codec) {
    JsonObjectReader reader(json, codec, "WebsiteRule");
    rule.pattern = reader.required<std::string>("pattern");
    rule.isException = reader.required<bool>("isException");
}

Json toJson(const AppRule& rule, const JsonCodec& codec) {
    return JsonObjectWriter(codec)
        .put("bundleID", rule.bundleID)
        .put("displayName", rule.displayName)
        .putIfPresent("path", rule.path)
        .done();
}

void fromJson(const Json& json, AppRule& rule, const JsonCodec& codec) {
    JsonObjectReader reader(json, codec, "AppRule");
    rule.bundleID = reader.required<std::string>("bundleID");
    rule.displayName = reader.required<std::string>("displayName");
    rule.path = reader.optional<std::string>("path");
}

// 22:30 gives 22 * 60 + 30 = 1350. Hour and minute are 64-bit numbers that may come straight from
// JSON, so extreme values saturate instead of overflowing.
std::int64_t HourMinute::minutesSinceMidnight() const { return saturatingAdd(saturatingMul(hour, 60), minute); }

Json toJson(const HourMinute& time, const JsonCodec& codec) {
    return JsonObjectWriter(codec).put("hour", time.hour).put("minute", time.minute).done();
}

void fromJson(const Json& json, HourMinute& time, const JsonCodec& codec) {
    JsonObjectReader reader(json, codec, "HourMinute");
    time.hour = reader.required<std::int64_t>("hour");
    time.minute = reader.required<std::int64_t>("minute");
}

} // namespace halvenmoor
