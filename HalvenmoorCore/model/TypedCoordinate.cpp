#include "HalvenmoorCore/model/TypedCoordinate.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "HalvenmoorCore/support/Text.h"

namespace halvenmoor {

namespace {

// Far longer than any coordinate; a longer text is not one.
constexpr std::size_t longestText = 200;

// The text with what right-to-left and typographic text put in place of the
// plain forms turned into ASCII, or none when it holds a character no
// coordinate has (a minute or second mark among them).
std::optional<std::string> plainText(std::string_view text) {
    std::string plain;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t offset = 0;
    while (offset < length) {
        UChar32 c = 0;
        U8_NEXT(bytes, offset, length, c);
        if (c < 0) {
            return std::nullopt;
        }
        if (c < 0x80) {
            if (c == '\'' || c == '"') {
                return std::nullopt;
            }
            plain += isASCIIWhitespace(static_cast<char>(c)) ? ' ' : static_cast<char>(c);
        } else if (u_charType(c) == U_DECIMAL_DIGIT_NUMBER) {
            plain += static_cast<char>('0' + u_charDigitValue(c));
        } else if (c == 0x2212 || c == 0x2013) { // minus sign, en dash
            plain += '-';
        } else if (c == 0x066B) { // Arabic decimal separator
            plain += '.';
        } else if (c == 0x060C) { // Arabic comma
            plain += ',';
        } else if (c == 0x061B) { // Arabic semicolon
            plain += ';';
        } else if (c == 0x00B0 || c == 0x00BA) { // degree sign, and the ordinal mark typed for it
            plain += ' ';
        } else if (c == 0x200E || c == 0x200F || c == 0x061C || (c >= 0x202A && c <= 0x202E) ||
                   (c >= 0x2066 && c <= 0x2069)) {
            // Direction marks: they change how the text shows, not what it says.
        } else if (u_isUWhiteSpace(c)) {
            plain += ' ';
        } else {
            return std::nullopt;
        }
    }
    return plain;
}

enum class Axis { none, latitude, longitude };

struct Component {
    double value = 0;
    Axis axis = Axis::none;
};

class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool atEnd() {
        skipSpaces();
        return at_ >= text_.size();
    }

    // A number with an optional sign, degree mark and hemisphere letter
    // before or after it.
    std::optional<Component> component() {
        skipSpaces();
        const std::optional<char> before = hemisphere();
        skipSpaces();
        bool negative = false;
        if (at_ < text_.size() && (text_[at_] == '-' || text_[at_] == '+')) {
            negative = text_[at_] == '-';
            ++at_;
        }
        const std::optional<double> magnitude = number();
        if (!magnitude) {
            return std::nullopt;
        }
        skipSpaces();
        const std::optional<char> after = before ? std::nullopt : hemisphere();
        const std::optional<char> letter = before ? before : after;
        Component made{*magnitude, Axis::none};
        if (letter) {
            // A sign beside a hemisphere says the same thing twice, or two things.
            if (negative) {
                return std::nullopt;
            }
            made.axis = (*letter == 'N' || *letter == 'S') ? Axis::latitude : Axis::longitude;
            negative = *letter == 'S' || *letter == 'W';
        }
        if (negative) {
            made.value = -made.value;
        }
        return made;
    }

    // A comma or semicolon, or white space alone, between the two numbers.
    bool separator() {
        skipSpaces();
        if (at_ < text_.size() && (text_[at_] == ',' || text_[at_] == ';')) {
            ++at_;
            return true;
        }
        return at_ > 0 && text_[at_ - 1] == ' ';
    }

  private:
    void skipSpaces() {
        while (at_ < text_.size() && text_[at_] == ' ') {
            ++at_;
        }
    }

    // One of N, S, E, W (either case) standing alone: not the start of a word.
    std::optional<char> hemisphere() {
        if (at_ >= text_.size()) {
            return std::nullopt;
        }
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text_[at_])));
        if (letter != 'N' && letter != 'S' && letter != 'E' && letter != 'W') {
            return std::nullopt;
        }
        if (at_ + 1 < text_.size() && std::isalpha(static_cast<unsigned char>(text_[at_ + 1]))) {
            return std::nullopt;
        }
        ++at_;
        return letter;
    }

    // Digits with at most one decimal point, and at least one digit: no
    // exponent, no hexadecimal, no infinity.
    std::optional<double> number() {
        const std::size_t start = at_;
        bool digits = false;
        bool point = false;
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c >= '0' && c <= '9') {
                digits = true;
            } else if (c == '.' && !point) {
                point = true;
            } else {
                break;
            }
            ++at_;
        }
        if (!digits) {
            return std::nullopt;
        }
        double value = 0;
        const char* first = text_.data() + start;
        const char* last = text_.data() + at_;
        const auto [end, error] = std::from_chars(first, last, value, std::chars_format::fixed);
        if (error != std::errc() || end != last || !std::isfinite(value)) {
            return std::nullopt;
        }
        return value;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

bool startsWithGeo(std::string_view text) {
    return text.size() >= 4 && (text[0] == 'g' || text[0] == 'G') && (text[1] == 'e' || text[1] == 'E') &&
           (text[2] == 'o' || text[2] == 'O') && text[3] == ':';
}

// What a geo address (RFC 5870) says of the spot: its first two numbers,
// without the altitude and the parameters after them.
std::string_view geoCoordinates(std::string_view text) {
    text.remove_prefix(4);
    text = text.substr(0, text.find(';'));
    const std::size_t first = text.find(',');
    if (first != std::string_view::npos) {
        text = text.substr(0, text.find(',', first + 1));
    }
    return text;
}

} // namespace

std::variant<TypedCoordinate, CoordinateError> readCoordinate(std::string_view text) {
    if (text.size() > longestText) {
        return CoordinateError::unreadable;
    }
    const std::optional<std::string> plain = plainText(text);
    if (!plain) {
        return CoordinateError::unreadable;
    }
    std::string_view rest = trimmedASCII(*plain, " ");
    if (startsWithGeo(rest)) {
        rest = geoCoordinates(rest);
    } else if (rest.size() >= 2 &&
               ((rest.front() == '(' && rest.back() == ')') || (rest.front() == '[' && rest.back() == ']'))) {
        rest = rest.substr(1, rest.size() - 2);
    }

    Reader reader(rest);
    const std::optional<Component> first = reader.component();
    if (!first || !reader.separator()) {
        return CoordinateError::unreadable;
    }
    const std::optional<Component> second = reader.component();
    if (!second || !reader.atEnd()) {
        return CoordinateError::unreadable;
    }
    // Latitude first, unless the hemisphere letters say otherwise.
    const bool swapped = first->axis == Axis::longitude || second->axis == Axis::latitude;
    const Component& latitude = swapped ? *second : *first;
    const Component& longitude = swapped ? *first : *second;
    if (latitude.axis == Axis::longitude || longitude.axis == Axis::latitude) {
        return CoordinateError::unreadable;
    }
    if (std::abs(latitude.value) > 90) {
        return CoordinateError::latitudeRange;
    }
    if (std::abs(longitude.value) > 180) {
        return CoordinateError::longitudeRange;
    }
    return TypedCoordinate{latitude.value, longitude.value};
}

} // namespace halvenmoor
