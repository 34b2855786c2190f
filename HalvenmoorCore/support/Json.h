#pragma once

// The JSON conventions every file and message of the system shares: tolerant
// object readers, tagged values, the two date forms, identifiers and bytes,
// and one writer for every byte form the files fix.

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "HalvenmoorCore/support/Base64.h"
#include "HalvenmoorCore/support/Date.h"
#include "HalvenmoorCore/support/JsonText.h"
#include "HalvenmoorCore/support/JsonTypes.h"
#include "HalvenmoorCore/support/Uuid.h"

namespace halvenmoor {

inline constexpr std::string_view invalidKeyCountMessage = "Invalid number of keys found, expected one.";

// ---- Parsing and writing -------------------------------------------------

struct JsonReadLimits {
    // Values of every kind, arrays and objects included, the top one too.
    std::size_t maxValues = std::numeric_limits<std::size_t>::max();
    // Members of any one object, for files whose objects are all records of
    // a few named fields.
    std::size_t maxMembers = std::numeric_limits<std::size_t>::max();
    // Levels of nesting, the top one being 1; never more than maxJsonDepth.
    int maxDepth = maxJsonDepth;
};

// What a file the system keeps may hold. Far more values than any real file
// holds (years of history are a few hundred thousand), and few enough that
// the largest file a store reads, made of the smallest values, is refused
// after a few hundred MB instead of taking gigabytes to hold.
inline constexpr JsonReadLimits savedFileLimits{.maxValues = std::size_t{1} << 20};

// Parses bytes in time linear in their length; refuses invalid JSON, invalid
// UTF-8, trailing garbage, nesting deeper than maxJsonDepth and more values
// than the limits allow with a JsonError. A key repeated in one object keeps
// the first member's place and takes the last member's value.
Json parseJson(std::string_view bytes, const JsonReadLimits& limits = {});

// The values of a document as parseJson counts them against its limits:
// every value, arrays and objects and the top one included.
std::size_t jsonValueCount(const Json& value);

// An object of members whose keys are known to differ, a map's for example,
// in the order given; made without looking each key up among the earlier
// ones, so a map of any size costs time in its size.
Json objectOfDistinctKeys(std::vector<std::pair<std::string, Json>> members);

// Written by JsonTextWriter; compact by default. Whole floating-point numbers
// are written without a fraction ("86400", not "86400.0"); NaN and
// infinities can't be written and throw JsonError. Text that isn't valid
// UTF-8 is written repaired, so what is written always reads back.
std::string writeJson(const Json& value, const JsonWriteOptions& options = {});

// ---- Dates ----------------------------------------------------------------

// "2026-03-01T18:30:00Z"; the fraction of a second is dropped (floored).
std::string formatIsoDate(Date date);
// Accepts whole-second ISO 8601 text with "Z" or a "+hh:mm" offset; refuses
// fractions and anything else.
std::optional<Date> parseIsoDate(std::string_view text);

// ---- Values ---------------------------------------------------------------

// Records provide, in namespace halvenmoor, found by argument-dependent lookup:
//   Json toJson(const Record&, const JsonCodec&);
//   void fromJson(const Json&, Record&, const JsonCodec&);
// encode/decode below handle the primitives, Date, Uuid, Bytes and the
// containers, and defer to those for everything else.

[[noreturn]] void throwTypeMismatch(std::string_view expected, const Json& found);
std::string jsonTypeName(const Json& value);

template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T> struct IsSet : std::false_type {};
template <class T, class C, class A> struct IsSet<std::set<T, C, A>> : std::true_type {};
template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};

template <class T> Json encode(const T& value, const JsonCodec& codec);
template <class T> T decode(const Json& json, const JsonCodec& codec);

Json encodeDate(Date date, const JsonCodec& codec);
Date decodeDate(const Json& json, const JsonCodec& codec);
std::int64_t decodeInteger(const Json& json, std::int64_t min, std::int64_t max);
double decodeDouble(const Json& json);
Uuid decodeUuid(const Json& json);
Bytes decodeBytes(const Json& json);

template <class T> Json encode(const T& value, const JsonCodec& codec) {
    if constexpr (std::is_same_v<T, bool>) {
        return Json(value);
    } else if constexpr (std::is_integral_v<T>) {
        return Json(static_cast<std::int64_t>(value));
    } else if constexpr (std::is_floating_point_v<T>) {
        return Json(static_cast<double>(value));
    } else if constexpr (std::is_same_v<T, std::string>) {
        return Json(value);
    } else if constexpr (std::is_same_v<T, Date>) {
        return encodeDate(value, codec);
    } else if constexpr (std::is_same_v<T, Uuid>) {
        return Json(value.text());
    } else if constexpr (std::is_same_v<T, Bytes>) {
        return Json(base64Encode(value));
    } else if constexpr (IsVector<T>::value || IsSet<T>::value) {
        Json array = Json::array();
        for (const auto& element : value) {
            array.push_back(encode(element, codec));
        }
        return array;
    } else if constexpr (IsOptional<T>::value) {
        return value ? encode(*value, codec) : Json(nullptr);
    } else {
        return toJson(value, codec);
    }
}

template <class T> T decode(const Json& json, const JsonCodec& codec) {
    if constexpr (std::is_same_v<T, bool>) {
        if (!json.is_boolean()) {
            throwTypeMismatch("a true or false value", json);
        }
        return json.get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        return static_cast<T>(
            decodeInteger(json, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(decodeDouble(json));
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!json.is_string()) {
            throwTypeMismatch("text", json);
        }
        return json.get<std::string>();
    } else if constexpr (std::is_same_v<T, Date>) {
        return decodeDate(json, codec);
    } else if constexpr (std::is_same_v<T, Uuid>) {
        return decodeUuid(json);
    } else if constexpr (std::is_same_v<T, Bytes>) {
        return decodeBytes(json);
    } else if constexpr (IsVector<T>::value || IsSet<T>::value) {
        if (!json.is_array()) {
            throwTypeMismatch("an array", json);
        }
        T result;
        for (const auto& element : json) {
            if constexpr (IsVector<T>::value) {
                result.push_back(decode<typename T::value_type>(element, codec));
            } else {
                result.insert(decode<typename T::value_type>(element, codec));
            }
        }
        return result;
    } else if constexpr (IsOptional<T>::value) {
        if (json.is_null()) {
            return std::nullopt;
        }
        return decode<typename T::value_type>(json, codec);
    } else {
        T value{};
        fromJson(json, value, codec);
        return value;
    }
}

// ---- Objects --------------------------------------------------------------

// Reads the keys of one object. A key that is missing or null is "absent":
// value() then gives the fallback, required() fails. A present value of the
// wrong type always fails. Keys the record doesn't know are ignored.
class JsonObjectReader {
  public:
    // Fails unless json is an object; typeName names the record in errors.
    JsonObjectReader(const Json& json, const JsonCodec& codec, std::string_view typeName);

    // The value under key, or nullptr when it is missing or null.
    const Json* find(std::string_view key) const;
    bool has(std::string_view key) const { return find(key) != nullptr; }

    template <class T> T required(std::string_view key) const {
        const Json* found = find(key);
        if (!found) {
            throwMissing(key);
        }
        return decodeKey<T>(key, *found);
    }

    template <class T> T value(std::string_view key, T fallback) const {
        const Json* found = find(key);
        return found ? decodeKey<T>(key, *found) : std::move(fallback);
    }

    template <class T> std::optional<T> optional(std::string_view key) const {
        const Json* found = find(key);
        if (!found) {
            return std::nullopt;
        }
        return decodeKey<T>(key, *found);
    }

    const JsonCodec& codec() const { return codec_; }
    const Json& json() const { return json_; }

  private:
    template <class T> T decodeKey(std::string_view key, const Json& value) const {
        try {
            return decode<T>(value, codec_);
        } catch (const JsonError& error) {
            rethrowForKey(key, error);
        }
    }
    [[noreturn]] void throwMissing(std::string_view key) const;
    [[noreturn]] void rethrowForKey(std::string_view key, const JsonError& error) const;

    const Json& json_;
    const JsonCodec& codec_;
    std::string typeName_;
};

// Builds one object, keeping the order of put() calls.
// The members are held apart until done(): an object grown member by member
// copies every earlier member's value each time it grows, and a block's
// websites can be a value of tens of thousands of members.
class JsonObjectWriter {
  public:
    explicit JsonObjectWriter(const JsonCodec& codec) : codec_(codec) {}

    template <class T> JsonObjectWriter& put(std::string_view key, const T& value) {
        return putJson(key, encode(value, codec_));
    }
    // Leaves the key out when the value holds nothing.
    template <class T> JsonObjectWriter& putIfPresent(std::string_view key, const std::optional<T>& value) {
        if (value) {
            put(key, *value);
        }
        return *this;
    }
    // A key given again keeps its first place and takes the new value.
    JsonObjectWriter& putJson(std::string_view key, Json value) {
        for (auto& [held, heldValue] : members_) {
            if (held == key) {
                heldValue = std::move(value);
                return *this;
            }
        }
        members_.emplace_back(std::string(key), std::move(value));
        return *this;
    }
    Json done() { return objectOfDistinctKeys(std::move(members_)); }

  private:
    const JsonCodec& codec_;
    std::vector<std::pair<std::string, Json>> members_;
};

// ---- Tagged values --------------------------------------------------------

// {"caseName": {payload}}; an unlabelled payload stands under "_0".
Json tagged(std::string_view caseName, Json payload = Json::object());

struct TaggedCase {
    std::string_view name; // one of the known case names
    const Json& payload;   // always an object
};

// Finds the one known case key of a tagged value. Unknown keys are ignored;
// none or several known keys fail with invalidKeyCountMessage. The payload
// must be an object.
TaggedCase readTagged(const Json& json, std::span<const std::string_view> caseNames,
                      std::string_view typeName);

// ---- Raw enums --------------------------------------------------------------

// Reads a text that must be one of names; fails naming the type otherwise.
std::size_t decodeRawText(const Json& json, std::span<const std::string_view> names,
                          std::string_view typeName);

} // namespace halvenmoor
