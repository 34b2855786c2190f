#pragma once

// The one writer of JSON text. Every JSON the system writes, whatever value
// type holds it, goes through here, so escaping, number forms and the depth
// limit are the same everywhere.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace halvenmoor {

// Deeper documents than this are refused rather than risking the stack.
inline constexpr int maxJsonDepth = 256;

struct JsonWriteOptions {
    bool sortKeys = false;     // keys of every object in ascending byte order
    bool escapeSlashes = true; // "/" written as "\/"
    bool pretty = false;       // two-space indentation, "key" : value
    // Doubles in the shortest text that reads back to them, whole ones too
    // ("1e+15"), and -2^63 with an exponent so it can't read back as an
    // integer; otherwise a whole double below 2^53 is written as an integer.
    bool shortestDoubles = false;
};

// The bytes JsonTextWriter writes for `text` as a string, quotes included:
// what a file's size can be told by without writing it.
std::size_t jsonStringSize(std::string_view text, const JsonWriteOptions& options);

// Writes one value from calls in document order: the caller opens and closes
// arrays and objects and gives an object's keys in the order to write them
// (sortKeys is for the callers that sort). Text that isn't valid UTF-8 is
// written repaired, every ill-formed sequence as U+FFFD, so what is written
// always reads back. A value nested deeper than maxJsonDepth and a NaN or
// infinite double throw JsonError.
class JsonTextWriter {
  public:
    explicit JsonTextWriter(const JsonWriteOptions& options = {}) : options_(options) {}

    void null();
    void boolean(bool value);
    void integer(std::int64_t value);
    void unsignedInteger(std::uint64_t value);
    void number(double value);
    void string(std::string_view text);

    void beginArray();
    void endArray();
    void beginObject();
    // The key of the object's next member; its value follows.
    void key(std::string_view text);
    void endObject();

    const JsonWriteOptions& options() const { return options_; }
    // The text written so far.
    std::string take() { return std::move(out_); }

  private:
    struct Level {
        bool isObject;
        bool empty = true;
    };

    void beforeValue();
    void separate();
    void appendEscaped(std::string_view text);
    void close(char bracket);

    JsonWriteOptions options_;
    std::string out_;
    std::vector<Level> levels_;
    bool afterKey_ = false;
};

} // namespace halvenmoor
