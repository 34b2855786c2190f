#include "HalvenmoorCore/support/JsonText.h"

#include <charconv>
#include <cmath>

#include "HalvenmoorCore/support/Json.h"
#include "HalvenmoorCore/support/Text.h"

namespace halvenmoor {

namespace {

// Largest magnitude below which a whole double is written as an integer;
// beyond it the exponent form keeps the value exact.
constexpr double maxExactInteger = 9007199254740992.0; // 2^53

// The bytes a byte of valid UTF-8 text takes inside a written string: 1 when
// it goes in as it is, 2 for the short escapes, 6 for \u00XX.
std::size_t escapedByteSize(char c, const JsonWriteOptions& options) {
    switch (c) {
    case '"':
    case '\\':
    case '\b':
    case '\f':
    case '\n':
    case '\r':
    case '\t':
        return 2;
    case '/':
        return options.escapeSlashes ? 2 : 1;
    default:
        return static_cast<unsigned char>(c) < 0x20 ? 6 : 1;
    }
}

} // namespace

std::size_t jsonStringSize(std::string_view text, const JsonWriteOptions& options) {
    std::string repaired;
    if (!isValidUTF8(text)) {
        repaired = repairedUTF8(text);
        text = repaired;
    }
    std::size_t size = 2;
    for (const char c : text) {
        size += escapedByteSize(c, options);
    }
    return size;
}

void JsonTextWriter::null() {
    beforeValue();
    out_ += "null";
}

void JsonTextWriter::boolean(bool value) {
    beforeValue();
    out_ += value ? "true" : "false";
}

void JsonTextWriter::integer(std::int64_t value) {
    beforeValue();
    out_ += std::to_string(value);
}

void JsonTextWriter::unsignedInteger(std::uint64_t value) {
    beforeValue();
    out_ += std::to_string(value);
}

void JsonTextWriter::number(double value) {
    beforeValue();
    if (!std::isfinite(value)) {
        throw JsonError("The data couldn't be written because a number isn't finite.");
    }
    if (!options_.shortestDoubles && value == std::floor(value) && std::fabs(value) < maxExactInteger) {
        out_ += std::to_string(static_cast<long long>(value));
        return;
    }
    char buffer[64];
    // Plainly written, the double -2^63 would read back as an integer where
    // whole doubles inside the 64-bit range are read as integers; the
    // exponent keeps it a double.
    const auto result =
        options_.shortestDoubles && value == -9223372036854775808.0
            ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific)
            : std::to_chars(buffer, buffer + sizeof buffer, value);
    out_.append(buffer, result.ptr);
}

void JsonTextWriter::string(std::string_view text) {
    beforeValue();
    appendEscaped(text);
}

void JsonTextWriter::beginArray() {
    beforeValue();
    out_.push_back('[');
    levels_.push_back(Level{false});
}

void JsonTextWriter::endArray() {
    close(']');
}

void JsonTextWriter::beginObject() {
    beforeValue();
    out_.push_back('{');
    levels_.push_back(Level{true});
}

void JsonTextWriter::key(std::string_view text) {
    separate();
    appendEscaped(text);
    out_ += options_.pretty ? " : " : ":";
    afterKey_ = true;
}

void JsonTextWriter::endObject() {
    close('}');
}

void JsonTextWriter::beforeValue() {
    if (afterKey_) {
        afterKey_ = false;
    } else if (!levels_.empty()) {
        separate();
    }
    if (levels_.size() > static_cast<std::size_t>(maxJsonDepth)) {
        throw JsonError("The data couldn't be written because it is nested too deeply.");
    }
}

void JsonTextWriter::separate() {
    Level& level = levels_.back();
    if (!level.empty) {
        out_.push_back(',');
    }
    level.empty = false;
    if (options_.pretty) {
        out_.push_back('\n');
        out_.append(levels_.size() * 2, ' ');
    }
}

void JsonTextWriter::close(char bracket) {
    const bool empty = levels_.back().empty;
    levels_.pop_back();
    if (options_.pretty && !empty) {
        out_.push_back('\n');
        out_.append(levels_.size() * 2, ' ');
    }
    out_.push_back(bracket);
}

void JsonTextWriter::appendEscaped(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string repaired;
    if (!isValidUTF8(text)) {
        repaired = repairedUTF8(text);
        text = repaired;
    }
    out_.push_back('"');
    // The runs between characters that need escaping go in whole: most text
    // has none, and a file of tens of thousands of strings is written often.
    const auto plain = [this](char c) { return escapedByteSize(c, options_) == 1; };
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (plain(c)) {
            continue;
        }
        out_.append(text.substr(runStart, i - runStart));
        runStart = i + 1;
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out_ += "\\\"";
            break;
        case '\\':
            out_ += "\\\\";
            break;
        case '/':
            out_ += "\\/";
            break;
        case '\b':
            out_ += "\\b";
            break;
        case '\f':
            out_ += "\\f";
            break;
        case '\n':
            out_ += "\\n";
            break;
        case '\r':
            out_ += "\\r";
            break;
        case '\t':
            out_ += "\\t";
            break;
        default:
            out_ += "\\u00";
            out_.push_back(hex[byte >> 4]);
            out_.push_back(hex[byte & 0xF]);
        }
    }
    out_.append(text.substr(runStart));
    out_.push_back('"');
}

} // namespace halvenmoor
