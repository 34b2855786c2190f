#include "HalvenmoorCore/control/JSONValue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "HalvenmoorCore/support/Hashing.h"
#include "HalvenmoorCore/support/Json.h"
#include "HalvenmoorCore/support/JsonText.h"

namespace halvenmoor {

// ---- JSONObject -------------------------------------------------------------

namespace {

bool keyLess(const JSONObject::Member& member, std::string_view key) {
    return member.first < key;
}

} // namespace

JSONObject::JSONObject(std::initializer_list<Member> members) : members_(members) {
    std::stable_sort(members_.begin(), members_.end(),
                     [](const Member& a, const Member& b) { return a.first < b.first; });
    const auto repeated =
        std::adjacent_find(members_.begin(), members_.end(),
                           [](const Member& a, const Member& b) { return a.first == b.first; });
    if (repeated != members_.end()) {
        std::abort();
    }
}

JSONObject JSONObject::fromMembers(std::vector<Member> members) {
    std::stable_sort(members.begin(), members.end(),
                     [](const Member& a, const Member& b) { return a.first < b.first; });
    JSONObject object;
    object.members_.reserve(members.size());
    for (auto& member : members) {
        if (!object.members_.empty() && object.members_.back().first == member.first) {
            object.members_.back().second = std::move(member.second);
        } else {
            object.members_.push_back(std::move(member));
        }
    }
    return object;
}

const JSONValue* JSONObject::find(std::string_view key) const {
    const auto found = std::lower_bound(members_.begin(), members_.end(), key, keyLess);
    if (found == members_.end() || found->first != key) {
        return nullptr;
    }
    return &found->second;
}

void JSONObject::set(std::string key, JSONValue value) {
    const auto found = std::lower_bound(members_.begin(), members_.end(), key, keyLess);
    if (found != members_.end() && found->first == key) {
        found->second = std::move(value);
    } else {
        members_.insert(found, Member(std::move(key), std::move(value)));
    }
}

bool JSONObject::operator==(const JSONObject& other) const {
    return members_ == other.members_;
}

// ---- Reading ----------------------------------------------------------------

namespace {

// The exact value of a JSON number text when it is a whole number that fits
// a signed 64-bit integer ("7.0", "1e2", "150e-1"), worked out from the digits
// so that no rounding through a double can change it.
std::optional<std::int64_t> exactInteger(std::string_view text) {
    std::size_t i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    if (negative) {
        ++i;
    }
    std::string digits;
    std::int64_t exponent = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        digits.push_back(text[i]);
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            digits.push_back(text[i]);
            --exponent;
        }
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        const bool negativeExponent = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
            ++i;
        }
        std::int64_t written = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            // Far beyond any exponent that could still give an int64.
            written = std::min<std::int64_t>(written * 10 + (text[i] - '0'), 1000000000);
        }
        exponent += negativeExponent ? -written : written;
    }
    if (i != text.size()) {
        return std::nullopt;
    }
    const auto first = digits.find_first_not_of('0');
    if (first == std::string::npos) {
        return 0;
    }
    digits.erase(0, first);
    while (digits.back() == '0') {
        digits.pop_back();
        ++exponent;
    }
    if (exponent < 0 || static_cast<std::int64_t>(digits.size()) + exponent > 19) {
        return std::nullopt;
    }
    digits.append(static_cast<std::size_t>(exponent), '0');
    // At most 19 digits: fits an unsigned 64-bit integer.
    std::uint64_t magnitude = 0;
    for (const char digit : digits) {
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(digit - '0');
    }
    constexpr std::uint64_t limit = static_cast<std::uint64_t>(INT64_MAX);
    if (negative) {
        if (magnitude > limit + 1) {
            return std::nullopt;
        }
        return magnitude == limit + 1 ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > limit) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(magnitude);
}

// Whole numbers that fit a signed 64-bit integer read as int whatever their
// spelling; so does a number whose double is whole and lies strictly inside
// the range (its fraction lay beyond a double's precision), so that no double
// read ever writes as a text that would read back as an int. The double -2^63
// is left out like 2^63: the texts that round to it lie below the range, and
// -2^63 itself was read exactly above. Every other number reads as double.
JSONValue numberValue(double value, std::string_view text) {
    if (const auto whole = exactInteger(text)) {
        return JSONValue(*whole);
    }
    constexpr double twoTo63 = 9223372036854775808.0;
    if (value == std::trunc(value) && value > -twoTo63 && value < twoTo63) {
        return JSONValue(static_cast<std::int64_t>(value));
    }
    return JSONValue(value);
}

// Builds the value while nlohmann's parser reads the text, so no second tree
// is made and the nesting depth can be capped before the stack is at risk.
class Builder {
  public:
    using json = nlohmann::json;

    bool null() { return add(JSONValue(nullptr)); }
    bool boolean(bool value) { return add(JSONValue(value)); }
    bool number_integer(json::number_integer_t value) {
        return add(JSONValue(static_cast<std::int64_t>(value)));
    }
    bool number_unsigned(json::number_unsigned_t value) {
        if (value <= static_cast<json::number_unsigned_t>(INT64_MAX)) {
            return add(JSONValue(static_cast<std::int64_t>(value)));
        }
        return add(JSONValue(static_cast<double>(value)));
    }
    bool number_float(json::number_float_t value, const json::string_t& text) {
        return add(numberValue(value, text));
    }
    bool string(json::string_t& value) { return add(JSONValue(std::move(value))); }
    bool binary(json::binary_t&) { return false; }

    bool start_object(std::size_t) { return open(Frame{true, {}, {}, {}}); }
    bool key(json::string_t& key) {
        frames_.back().key = std::move(key);
        return true;
    }
    bool end_object() {
        Frame frame = std::move(frames_.back());
        frames_.pop_back();
        return add(JSONValue(JSONObject::fromMembers(std::move(frame.members))));
    }
    bool start_array(std::size_t) { return open(Frame{false, {}, {}, {}}); }
    bool end_array() {
        Frame frame = std::move(frames_.back());
        frames_.pop_back();
        return add(JSONValue(std::move(frame.elements)));
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    std::optional<JSONValue> take() { return std::move(result_); }

  private:
    struct Frame {
        bool isObject;
        std::string key;
        std::vector<JSONObject::Member> members;
        JSONValue::Array elements;
    };

    bool open(Frame frame) {
        if (static_cast<int>(frames_.size()) >= JSONValue::maxDepth) {
            return false;
        }
        frames_.push_back(std::move(frame));
        return true;
    }

    bool add(JSONValue value) {
        if (frames_.empty()) {
            result_ = std::move(value);
        } else if (frames_.back().isObject) {
            frames_.back().members.emplace_back(std::move(frames_.back().key), std::move(value));
        } else {
            frames_.back().elements.push_back(std::move(value));
        }
        return true;
    }

    std::vector<Frame> frames_;
    std::optional<JSONValue> result_;
};

} // namespace

std::optional<JSONValue> JSONValue::parse(std::string_view bytes) {
    Builder builder;
    const bool ok = nlohmann::json::sax_parse(bytes.begin(), bytes.end(), &builder,
                                              nlohmann::json::input_format_t::json, true, false);
    if (!ok) {
        return std::nullopt;
    }
    return builder.take();
}

// ---- Writing ----------------------------------------------------------------

namespace {

void append(JsonTextWriter& out, const JSONValue& value) {
    switch (value.kind()) {
    case JSONValue::Kind::null:
        out.null();
        return;
    case JSONValue::Kind::boolean:
        out.boolean(*value.asBool());
        return;
    case JSONValue::Kind::integer:
        out.integer(std::get<std::int64_t>(value.variant()));
        return;
    case JSONValue::Kind::number:
        out.number(std::get<double>(value.variant()));
        return;
    case JSONValue::Kind::string:
        out.string(*value.asString());
        return;
    case JSONValue::Kind::array:
        out.beginArray();
        for (const auto& element : *value.asArray()) {
            append(out, element);
        }
        out.endArray();
        return;
    case JSONValue::Kind::object:
        // Members are held in ascending key order already.
        out.beginObject();
        for (const auto& [key, member] : *value.asObject()) {
            out.key(key);
            append(out, member);
        }
        out.endObject();
        return;
    }
}

// Compact, the solidus unescaped, every double in its shortest form.
constexpr JsonWriteOptions lineOptions{.escapeSlashes = false, .shortestDoubles = true};

} // namespace

std::string JSONValue::line() const {
    try {
        return lineOrThrow();
    } catch (const JSONWriteError&) {
        return "null";
    }
}

std::string JSONValue::lineOrThrow() const {
    JsonTextWriter out(lineOptions);
    try {
        append(out, *this);
    } catch (const JsonError&) {
        throw JSONWriteError();
    }
    return out.take();
}

// ---- Accessors --------------------------------------------------------------

std::optional<bool> JSONValue::asBool() const {
    if (const auto* value = std::get_if<bool>(&value_)) {
        return *value;
    }
    return std::nullopt;
}

std::optional<std::int64_t> JSONValue::asInt() const {
    if (const auto* value = std::get_if<std::int64_t>(&value_)) {
        return *value;
    }
    if (const auto* value = std::get_if<double>(&value_)) {
        // std::round rounds halves away from zero; NaN and infinities fail
        // both tests.
        const double whole = std::round(*value);
        if (whole == *value && std::fabs(whole) < 1e15) {
            return static_cast<std::int64_t>(whole);
        }
    }
    return std::nullopt;
}

const JSONValue* JSONValue::find(std::string_view key) const {
    if (const auto* object = asObject()) {
        return object->find(key);
    }
    return nullptr;
}

std::size_t JSONValue::hash() const {
    std::size_t seed = value_.index();
    switch (kind()) {
    case Kind::null:
        return seed;
    case Kind::boolean:
        return hashCombine(seed, std::hash<bool>{}(*asBool()));
    case Kind::integer:
        return hashCombine(seed, std::hash<std::int64_t>{}(std::get<std::int64_t>(value_)));
    case Kind::number: {
        const double number = std::get<double>(value_);
        // 0.0 and -0.0 are equal, so they must hash alike.
        return hashCombine(seed, std::hash<double>{}(number == 0.0 ? 0.0 : number));
    }
    case Kind::string:
        return hashCombine(seed, std::hash<std::string>{}(*asString()));
    case Kind::array:
        for (const auto& element : *asArray()) {
            seed = hashCombine(seed, element.hash());
        }
        return seed;
    case Kind::object:
        // Members are always held sorted, so this order is the canonical one.
        for (const auto& [key, member] : *asObject()) {
            seed = hashCombine(seed, std::hash<std::string>{}(key));
            seed = hashCombine(seed, member.hash());
        }
        return seed;
    }
    return seed;
}

} // namespace halvenmoor
