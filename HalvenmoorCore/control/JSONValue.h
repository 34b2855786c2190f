#pragma once

// The one dynamic JSON value of the connector: JSON-RPC messages, tool
// arguments and reply bodies are held in it, and its one-line text is the
// form every reply is written in.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "HalvenmoorCore/support/JsonText.h"

namespace halvenmoor {

class JSONValue;

// Writing a value that holds a NaN or infinite double, or nests deeper than
// maxJsonDepth.
class JSONWriteError : public std::runtime_error {
  public:
    JSONWriteError() : std::runtime_error("A number in the value can't be written as JSON.") {}
};

// An object's members: unique keys, kept in ascending byte order (which for
// UTF-8 is code-point order), so equality is member-wise and the writer
// needs no sorting.
class JSONObject {
  public:
    using Member = std::pair<std::string, JSONValue>;

    JSONObject() = default;
    // Keys must be distinct: a repeated key is a programming error and stops
    // the program. Only lists written into the program come this way.
    JSONObject(std::initializer_list<Member> members);
    // From members read from outside: a later member replaces an earlier one
    // with the same key.
    static JSONObject fromMembers(std::vector<Member> members);

    const JSONValue* find(std::string_view key) const;
    bool contains(std::string_view key) const;
    // Inserts, or replaces the value under an existing key.
    void set(std::string key, JSONValue value);

    std::size_t size() const;
    bool empty() const;
    std::vector<Member>::const_iterator begin() const;
    std::vector<Member>::const_iterator end() const;

    bool operator==(const JSONObject& other) const;

  private:
    std::vector<Member> members_;
};

class JSONValue {
  public:
    using Array = std::vector<JSONValue>;
    using Object = JSONObject;
    // The cases in their fixed order: null, bool, int, double, string, array, object.
    using Variant = std::variant<std::nullptr_t, bool, std::int64_t, double, std::string, Array, Object>;
    enum class Kind { null, boolean, integer, number, string, array, object };

    JSONValue() : value_(nullptr) {}
    JSONValue(std::nullptr_t) : value_(nullptr) {}
    JSONValue(bool value) : value_(value) {}
    template <std::integral T>
    requires(!std::same_as<T, bool>) JSONValue(T value) : value_(static_cast<std::int64_t>(value)) {}
    JSONValue(double value) : value_(value) {}
    JSONValue(std::string value) : value_(std::move(value)) {}
    JSONValue(std::string_view value) : value_(std::string(value)) {}
    JSONValue(const char* value) : value_(std::string(value)) {}
    JSONValue(Array value) : value_(std::move(value)) {}
    JSONValue(Object value) : value_(std::move(value)) {}

    // An object from pairs written into the program; keys must be distinct.
    static JSONValue object(std::initializer_list<JSONObject::Member> members) {
        return JSONValue(JSONObject(members));
    }

    // One JSON text (a scalar at the top level is allowed); nothing when the
    // bytes aren't valid JSON, aren't valid UTF-8, hold a number too large
    // for a double, or nest deeper than maxDepth.
    static std::optional<JSONValue> parse(std::string_view bytes);
    static constexpr int maxDepth = maxJsonDepth;

    // Compact JSON with every object's keys in ascending order, the solidus
    // unescaped and no line break, written by the one JSON text writer; "null"
    // when a double anywhere inside is NaN or infinite or the value nests
    // deeper than maxDepth.
    std::string line() const;
    // The same text, but a NaN or infinite double throws JSONWriteError.
    std::string lineOrThrow() const;

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    bool isNull() const { return kind() == Kind::null; }
    const Variant& variant() const { return value_; }

    // Each gives the payload of its own case only, except asInt, which also
    // takes a double that is a whole number of magnitude below 1e15.
    std::optional<bool> asBool() const;
    std::optional<std::int64_t> asInt() const;
    const std::string* asString() const { return std::get_if<std::string>(&value_); }
    const Array* asArray() const { return std::get_if<Array>(&value_); }
    const Object* asObject() const { return std::get_if<Object>(&value_); }
    // The value under key in an object; nothing for a missing key or any
    // other case.
    const JSONValue* find(std::string_view key) const;

    // Same case and equal payloads; doubles compare numerically, so 0.0
    // equals -0.0 and a NaN equals nothing; int 1 and double 1.0 differ.
    bool operator==(const JSONValue& other) const = default;

    // Consistent with ==; an object's member order never matters.
    std::size_t hash() const;

  private:
    Variant value_;
};

// Defined here, where JSONValue is complete.
inline bool JSONObject::contains(std::string_view key) const {
    return find(key) != nullptr;
}
inline std::size_t JSONObject::size() const {
    return members_.size();
}
inline bool JSONObject::empty() const {
    return members_.empty();
}
inline std::vector<JSONObject::Member>::const_iterator JSONObject::begin() const {
    return members_.begin();
}
inline std::vector<JSONObject::Member>::const_iterator JSONObject::end() const {
    return members_.end();
}

} // namespace halvenmoor

template <> struct std::hash<halvenmoor::JSONValue> {
    std::size_t operator()(const halvenmoor::JSONValue& value) const { return value.hash(); }
};
