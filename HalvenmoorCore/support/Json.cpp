#include "HalvenmoorCore/support/Json.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <span>
#include <vector>

#include "HalvenmoorCore/support/Hashing.h"

namespace halvenmoor {

namespace {

constexpr const char* outOfRangeDate =
    "The data couldn't be read because a date lies outside the years 0000 to 9999.";

void write(JsonTextWriter& out, const Json& value) {
    switch (value.type()) {
    case Json::value_t::null:
        out.null();
        break;
    case Json::value_t::boolean:
        out.boolean(value.get<bool>());
        break;
    case Json::value_t::number_integer:
        out.integer(value.get<std::int64_t>());
        break;
    case Json::value_t::number_unsigned:
        out.unsignedInteger(value.get<std::uint64_t>());
        break;
    case Json::value_t::number_float:
        out.number(value.get<double>());
        break;
    case Json::value_t::string:
        out.string(value.get_ref<const std::string&>());
        break;
    case Json::value_t::array:
        out.beginArray();
        for (const auto& element : value) {
            write(out, element);
        }
        out.endArray();
        break;
    case Json::value_t::object: {
        using Member = std::pair<const std::string*, const Json*>;
        // Most objects are small, and a file can hold tens of thousands of
        // them: their members are ordered on the stack.
        std::array<Member, 16> few;
        std::vector<Member> many;
        if (value.size() > few.size()) {
            many.resize(value.size());
        }
        const std::span<Member> members =
            many.empty() ? std::span<Member>(few.data(), value.size()) : std::span<Member>(many);
        std::size_t index = 0;
        for (auto it = value.begin(); it != value.end(); ++it) {
            members[index++] = Member(&it.key(), &it.value());
        }
        if (out.options().sortKeys) {
            std::sort(members.begin(), members.end(),
                      [](const auto& a, const auto& b) { return *a.first < *b.first; });
        }
        out.beginObject();
        for (const auto& [key, member] : members) {
            out.key(*key);
            write(out, *member);
        }
        out.endObject();
        break;
    }
    case Json::value_t::binary:
    case Json::value_t::discarded:
        throw JsonError("The data couldn't be written because it holds a value JSON can't hold.");
    }
}

bool parseDigits(std::string_view text, std::size_t at, std::size_t count, int& out) {
    if (at + count > text.size()) {
        return false;
    }
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    out = value;
    return true;
}

// Days from 1970-01-01 to a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

std::string describeForError(const Json& value) {
    if (value.is_string()) {
        return "text";
    }
    return jsonTypeName(value);
}

class DepthLimitExceeded : public std::exception {};
class ValueLimitExceeded : public std::exception {};

// An object's members as the vector they are, indexed by place rather than key.
using Members = Json::object_t::Container;

Members& membersOf(Json& object) {
    return object.get_ref<Json::object_t&>();
}

// The members of an object a document repeats a key in keep the first
// member's place and the last member's value, as reading into a map in
// document order would. Found through a table of member indexes, so an
// object of a million members costs no more than a million small ones; when
// the keys crowd the table (a document made to collide them), sorting finds
// the repeats instead, so no object ever costs time in the square of its size.
class RepeatedKeys {
  public:
    explicit RepeatedKeys(const Members& members) : members_(members) {}

    // For each member, the index of the first member with its key; empty
    // when every key is unique.
    std::vector<std::size_t> firstOfEach() {
        const std::size_t count = members_.size();
        if (count <= 8) {
            return byComparing();
        }
        if (auto found = byTable()) {
            return std::move(*found);
        }
        return bySorting();
    }

  private:
    const std::string& key(std::size_t index) const { return members_[index].first; }

    std::vector<std::size_t> byComparing() const {
        std::vector<std::size_t> first;
        for (std::size_t i = 1; i < members_.size(); ++i) {
            for (std::size_t j = 0; j < i; ++j) {
                if (key(i) == key(j)) {
                    noteRepeat(first, i, j);
                    break;
                }
            }
        }
        return first;
    }

    std::optional<std::vector<std::size_t>> byTable() const {
        const std::size_t count = members_.size();
        std::size_t slots = 16;
        while (slots < count * 2) {
            slots *= 2;
        }
        const std::size_t mask = slots - 1;
        // Member index + 1; 0 is an empty slot.
        std::vector<std::size_t> table(slots, 0);
        // Beyond this many probes in all the keys collide on purpose.
        std::size_t probesLeft = count * 8 + 1024;
        std::vector<std::size_t> first;
        for (std::size_t i = 0; i < count; ++i) {
            std::size_t slot = hashText(key(i)) & mask;
            for (;;) {
                const std::size_t held = table[slot];
                if (held == 0) {
                    table[slot] = i + 1;
                    break;
                }
                if (key(held - 1) == key(i)) {
                    noteRepeat(first, i, held - 1);
                    break;
                }
                if (probesLeft-- == 0) {
                    return std::nullopt;
                }
                slot = (slot + 1) & mask;
            }
        }
        return first;
    }

    std::vector<std::size_t> bySorting() const {
        std::vector<std::size_t> order(members_.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            order[i] = i;
        }
        std::stable_sort(order.begin(), order.end(),
                         [this](std::size_t a, std::size_t b) { return key(a) < key(b); });
        std::vector<std::size_t> first;
        for (std::size_t at = 1, runStart = 0; at < order.size(); ++at) {
            if (key(order[at]) != key(order[runStart])) {
                runStart = at;
            } else {
                noteRepeat(first, order[at], order[runStart]);
            }
        }
        return first;
    }

    void noteRepeat(std::vector<std::size_t>& first, std::size_t member, std::size_t earlier) const {
        if (first.empty()) {
            first.resize(members_.size());
            for (std::size_t i = 0; i < first.size(); ++i) {
                first[i] = i;
            }
        }
        first[member] = earlier;
    }

    const Members& members_;
};

void dropRepeatedKeys(Json& object) {
    Members& members = membersOf(object);
    const std::vector<std::size_t> first = RepeatedKeys(members).firstOfEach();
    if (first.empty()) {
        return;
    }
    // In document order, so the last value of a key is the one kept.
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (first[i] != i) {
            members[first[i]].second = std::move(members[i].second);
        }
    }
    Members kept;
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (first[i] == i) {
            kept.emplace_back(members[i].first, std::move(members[i].second));
        }
    }
    members.swap(kept);
}

// Builds the document from the parser's events. Each member is appended
// where it belongs without looking for its key among the earlier ones (the
// library's own builders do, which makes one object of many members take
// time in the square of their count); repeated keys are settled once the
// object is whole. Deep nesting and more values than the reader allows are
// refused on the way in, before they cost the stack or the memory.
class DocumentBuilder {
  public:
    DocumentBuilder(Json& result, const JsonReadLimits& limits)
        : result_(result), valuesLeft_(limits.maxValues), maxMembers_(limits.maxMembers),
          maxDepth_(static_cast<std::size_t>(std::clamp(limits.maxDepth, 1, maxJsonDepth))) {}

    bool null() {
        place(Json(nullptr));
        return true;
    }
    bool boolean(bool value) {
        place(Json(value));
        return true;
    }
    bool number_integer(Json::number_integer_t value) {
        place(Json(value));
        return true;
    }
    bool number_unsigned(Json::number_unsigned_t value) {
        place(Json(value));
        return true;
    }
    bool number_float(Json::number_float_t value, const Json::string_t&) {
        place(Json(value));
        return true;
    }
    bool string(Json::string_t& value) {
        // Copied, not moved: the parser reads the next text into the same
        // buffer, which would otherwise grow again from nothing for each
        // of hundreds of thousands of texts.
        place(Json(value));
        return true;
    }
    bool binary(Json::binary_t&) { return false; }
    bool start_object(std::size_t) { return open(Json::value_t::object); }
    bool key(Json::string_t& value) {
        Members& members = membersOf(*open_.back());
        if (members.size() >= maxMembers_) {
            throw ValueLimitExceeded();
        }
        if (members.empty()) {
            // Room for the two members of the smallest records stored by
            // the hundred thousand, made once rather than grown; none for
            // an empty object.
            members.reserve(2);
        }
        members.emplace_back(std::move(value), nullptr);
        member_ = &members.back().second;
        return true;
    }
    bool end_object() {
        dropRepeatedKeys(*open_.back());
        open_.pop_back();
        return true;
    }
    bool start_array(std::size_t) { return open(Json::value_t::array); }
    bool end_array() {
        open_.pop_back();
        return true;
    }
    template <class Exception> bool parse_error(std::size_t, const std::string&, const Exception& error) {
        throw error;
    }

  private:
    Json& place(Json value) {
        if (valuesLeft_ == 0) {
            throw ValueLimitExceeded();
        }
        --valuesLeft_;
        if (open_.empty()) {
            result_ = std::move(value);
            return result_;
        }
        Json& container = *open_.back();
        if (container.is_array()) {
            auto& elements = container.get_ref<Json::array_t&>();
            elements.push_back(std::move(value));
            return elements.back();
        }
        *member_ = std::move(value);
        return *member_;
    }

    // The top level is depth 1.
    bool open(Json::value_t type) {
        if (open_.size() >= maxDepth_) {
            throw DepthLimitExceeded();
        }
        open_.push_back(&place(Json(type)));
        return true;
    }

    Json& result_;
    std::vector<Json*> open_;
    Json* member_ = nullptr;
    std::size_t valuesLeft_;
    std::size_t maxMembers_;
    std::size_t maxDepth_;
};

} // namespace

Json parseJson(std::string_view bytes, const JsonReadLimits& limits) {
    Json result;
    DocumentBuilder builder(result, limits);
    try {
        Json::sax_parse(bytes.begin(), bytes.end(), &builder);
    } catch (const DepthLimitExceeded&) {
        throw JsonError("The data couldn't be read because it is nested too deeply.");
    } catch (const ValueLimitExceeded&) {
        throw JsonError("The data couldn't be read because it holds more values than it may.");
    } catch (const Json::exception&) {
        throw JsonError("The data couldn't be read because it isn't in the correct format.");
    }
    return result;
}

std::size_t jsonValueCount(const Json& value) {
    std::size_t count = 1;
    if (value.is_array() || value.is_object()) {
        for (const Json& member : value) {
            count += jsonValueCount(member);
        }
    }
    return count;
}

Json objectOfDistinctKeys(std::vector<std::pair<std::string, Json>> members) {
    Json object = Json::object();
    Members& kept = membersOf(object);
    kept.reserve(members.size());
    for (auto& [key, value] : members) {
        kept.emplace_back(std::move(key), std::move(value));
    }
    return object;
}

std::string writeJson(const Json& value, const JsonWriteOptions& options) {
    JsonTextWriter out(options);
    write(out, value);
    return out.take();
}

std::string formatIsoDate(Date date) {
    // Years 0000...9999 only: the form has four digits for the year.
    if (!date.hasFourDigitYear()) {
        throw JsonError("The data couldn't be written because a date is out of range.");
    }
    const auto whole = static_cast<std::int64_t>(std::floor(date.unix()));
    std::int64_t days = whole / 86400;
    std::int64_t secondsOfDay = whole % 86400;
    if (secondsOfDay < 0) {
        secondsOfDay += 86400;
        days -= 1;
    }
    std::int64_t year;
    unsigned month, day;
    civilFromDays(days, year, month, day);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02lld:%02lld:%02lldZ",
                  static_cast<long long>(year), month, day, static_cast<long long>(secondsOfDay / 3600),
                  static_cast<long long>(secondsOfDay / 60 % 60), static_cast<long long>(secondsOfDay % 60));
    return buffer;
}

std::optional<Date> parseIsoDate(std::string_view text) {
    int year, month, day, hour, minute, second;
    if (text.size() < 20 || !parseDigits(text, 0, 4, year) || text[4] != '-' ||
        !parseDigits(text, 5, 2, month) || text[7] != '-' || !parseDigits(text, 8, 2, day) ||
        text[10] != 'T' || !parseDigits(text, 11, 2, hour) || text[13] != ':' ||
        !parseDigits(text, 14, 2, minute) || text[16] != ':' || !parseDigits(text, 17, 2, second)) {
        return std::nullopt;
    }
    int offsetSeconds = 0;
    const std::string_view zone = text.substr(19);
    if (zone == "Z") {
        offsetSeconds = 0;
    } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
        int offsetHours, offsetMinutes;
        if (!parseDigits(zone, 1, 2, offsetHours) || !parseDigits(zone, 4, 2, offsetMinutes) ||
            offsetHours > 23 || offsetMinutes > 59) {
            return std::nullopt;
        }
        offsetSeconds = (offsetHours * 3600 + offsetMinutes * 60) * (zone[0] == '-' ? -1 : 1);
    } else {
        return std::nullopt; // fractions and other forms are refused
    }
    static constexpr int daysInMonth[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth[month - 1] || hour > 23 || minute > 59 ||
        second > 59) {
        return std::nullopt;
    }
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 2 && day == 29 && !leap) {
        return std::nullopt;
    }
    const std::int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    const std::int64_t unixSeconds = days * 86400 + hour * 3600 + minute * 60 + second - offsetSeconds;
    return Date::fromUnix(static_cast<double>(unixSeconds));
}

std::string jsonTypeName(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return "a true or false value";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return "a number";
    case Json::value_t::string:
        return "text";
    case Json::value_t::array:
        return "an array";
    case Json::value_t::object:
        return "an object";
    default:
        return "an unknown value";
    }
}

void throwTypeMismatch(std::string_view expected, const Json& found) {
    throw JsonError("Expected " + std::string(expected) + " but found " + describeForError(found) +
                    " instead.");
}

Json encodeDate(Date date, const JsonCodec& codec) {
    if (codec.dates == DateForm::iso8601) {
        return Json(formatIsoDate(date));
    }
    if (!std::isfinite(date.sinceReference)) {
        throw JsonError("The data couldn't be written because a date isn't finite.");
    }
    return Json(date.sinceReference);
}

Date decodeDate(const Json& json, const JsonCodec& codec) {
    Date date;
    if (codec.dates == DateForm::iso8601) {
        if (!json.is_string()) {
            throwTypeMismatch("a date text", json);
        }
        const auto parsed = parseIsoDate(json.get_ref<const std::string&>());
        if (!parsed) {
            throw JsonError("Expected date string to be ISO8601-formatted.");
        }
        date = *parsed;
    } else {
        date = Date{decodeDouble(json)};
    }
    // Read, it could never be written again: every later save would fail.
    if (!date.hasFourDigitYear()) {
        throw JsonError(outOfRangeDate);
    }
    return date;
}

std::int64_t decodeInteger(const Json& json, std::int64_t min, std::int64_t max) {
    std::int64_t value = 0;
    if (json.is_number_integer() && !json.is_number_unsigned()) {
        value = json.get<std::int64_t>();
    } else if (json.is_number_unsigned()) {
        const auto raw = json.get<std::uint64_t>();
        if (raw > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            throw JsonError("The number " + std::to_string(raw) + " does not fit.");
        }
        value = static_cast<std::int64_t>(raw);
    } else if (json.is_number_float()) {
        const double raw = json.get<double>();
        // A whole number written with a fraction part (3.0) is still that number.
        if (!(raw == std::floor(raw)) || !(raw >= -9.2e18 && raw <= 9.2e18)) {
            throw JsonError("The number " + writeJson(json) + " is not a whole number that fits.");
        }
        value = static_cast<std::int64_t>(raw);
    } else {
        throwTypeMismatch("a whole number", json);
    }
    if (value < min || value > max) {
        throw JsonError("The number " + std::to_string(value) + " does not fit.");
    }
    return value;
}

double decodeDouble(const Json& json) {
    if (!json.is_number()) {
        throwTypeMismatch("a number", json);
    }
    return json.get<double>();
}

Uuid decodeUuid(const Json& json) {
    if (!json.is_string()) {
        throwTypeMismatch("an identifier text", json);
    }
    auto id = Uuid::parse(json.get_ref<const std::string&>());
    if (!id) {
        throw JsonError("Attempted to decode UUID from invalid UUID string.");
    }
    return *id;
}

Bytes decodeBytes(const Json& json) {
    if (!json.is_string()) {
        throwTypeMismatch("base64 text", json);
    }
    auto bytes = base64Decode(json.get_ref<const std::string&>());
    if (!bytes) {
        throw JsonError("Encountered Data is not valid Base64.");
    }
    return *bytes;
}

JsonObjectReader::JsonObjectReader(const Json& json, const JsonCodec& codec, std::string_view typeName)
    : json_(json), codec_(codec), typeName_(typeName) {
    if (!json.is_object()) {
        throw JsonError("Expected " + typeName_ + " to be an object but found " + describeForError(json) +
                        " instead.");
    }
}

const Json* JsonObjectReader::find(std::string_view key) const {
    auto it = json_.find(key);
    if (it == json_.end() || it->is_null()) {
        return nullptr;
    }
    return &*it;
}

void JsonObjectReader::throwMissing(std::string_view key) const {
    throw JsonError(typeName_ + " has no value for the key \"" + std::string(key) + "\".");
}

void JsonObjectReader::rethrowForKey(std::string_view key, const JsonError& error) const {
    throw JsonError(typeName_ + " \"" + std::string(key) + "\": " + error.what());
}

Json tagged(std::string_view caseName, Json payload) {
    Json object = Json::object();
    object[std::string(caseName)] = std::move(payload);
    return object;
}

TaggedCase readTagged(const Json& json, std::span<const std::string_view> caseNames,
                      std::string_view typeName) {
    if (!json.is_object()) {
        throw JsonError("Expected " + std::string(typeName) + " to be an object but found " +
                        describeForError(json) + " instead.");
    }
    const Json* payload = nullptr;
    std::string_view name;
    int count = 0;
    for (auto it = json.begin(); it != json.end(); ++it) {
        for (auto candidate : caseNames) {
            if (it.key() == candidate) {
                ++count;
                payload = &it.value();
                name = candidate;
            }
        }
    }
    if (count != 1) {
        throw JsonError(std::string(invalidKeyCountMessage));
    }
    if (!payload->is_object()) {
        throwTypeMismatch("an object", *payload);
    }
    return TaggedCase{name, *payload};
}

std::size_t decodeRawText(const Json& json, std::span<const std::string_view> names,
                          std::string_view typeName) {
    if (!json.is_string()) {
        throwTypeMismatch("text", json);
    }
    const auto& text = json.get_ref<const std::string&>();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == text) {
            return i;
        }
    }
    throw JsonError("Cannot initialize " + std::string(typeName) + " from invalid value \"" + text + "\".");
}

} // namespace halvenmoor
