#pragma once

// The names a record's header needs to declare its JSON codec, without the
// JSON library itself: parsing it is most of the cost of a file that only
// passes records around. The file that reads or writes JSON includes Json.h.

#include <nlohmann/json_fwd.hpp>
#include <stdexcept>

namespace halvenmoor {

// Keeps insertion order, so records write their keys in declaration order
// unless the writer is asked to sort them.
using Json = nlohmann::ordered_json;

// Any failure to read or write JSON; the message is one plain sentence.
class JsonError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// How the file at hand writes dates: ISO 8601 text in whole UTC seconds
// (state.json, history.json) or seconds since 2001 as a number (the rest).
enum class DateForm { iso8601, referenceSeconds };

struct JsonCodec {
    DateForm dates = DateForm::referenceSeconds;

    static JsonCodec iso() { return JsonCodec{DateForm::iso8601}; }
    static JsonCodec reference() { return JsonCodec{DateForm::referenceSeconds}; }
};

} // namespace halvenmoor
