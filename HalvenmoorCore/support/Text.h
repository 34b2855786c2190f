#pragma once

// The text rules every part of the system shares. Every text is UTF-8. A
// "character" is what a reader sees as one: an extended grapheme cluster, so
// "\r\n" is one character and a letter with its marks is one letter. All of
// these take ill-formed UTF-8 without failing.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace halvenmoor {

// Equal when case is ignored (Unicode case folding, no locale) and composed
// and decomposed forms of a letter count as the same.
bool sameIgnoringCase(std::string_view a, std::string_view b);

// Full Unicode lower-casing with the root locale (no language-specific
// rules), so a text lower-cases alike on every machine. Ill-formed bytes pass
// through unchanged.
std::string lowercased(std::string_view text);

// The text in Unicode normalization form C, so a letter written composed or
// decomposed has one form; ill-formed text is returned as it stands.
std::string normalizedNFC(std::string_view text);

// True when the text holds no byte above 0x7F.
bool isASCII(std::string_view text);

// A to Z, a to z or 0 to 9, whatever the locale.
inline bool isASCIILetterOrDigit(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// One byte of ASCII with the Unicode property White_Space: tab, line feed,
// vertical tab, form feed, carriage return and space. No other byte below
// 0x80 has it.
inline bool isASCIIWhitespace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The text without the White_Space scalars at either end.
std::string_view trimmedWhitespace(std::string_view text);

// The text without the scalars that `trimmed` is true of at either end; an
// ill-formed sequence is never trimmed and stops the trimming from its side.
std::string_view trimmedScalars(std::string_view text, bool (*trimmed)(char32_t scalar));

// The text without the given ASCII bytes at either end; by default spaces
// and tabs, so other white space stays.
std::string_view trimmedASCII(std::string_view text, std::string_view characters = " \t");

// The value of one hexadecimal digit (either case), or -1 for any other byte.
int hexDigitValue(char c);

bool isValidUTF8(std::string_view text);
// The text with every ill-formed sequence replaced by U+FFFD, as a reader of
// UTF-8 text does.
std::string repairedUTF8(std::string_view text);

// Walks the characters of a text, front to back. The text must outlive the
// scanner. Cheap for ASCII text; other text is walked with a grapheme break
// iterator kept per thread.
class CharacterScanner {
  public:
    explicit CharacterScanner(std::string_view text);
    ~CharacterScanner();
    CharacterScanner(const CharacterScanner&) = delete;
    CharacterScanner& operator=(const CharacterScanner&) = delete;

    // The next character, or none at the end.
    std::optional<std::string_view> next();

  private:
    std::string_view text_;
    std::size_t position_ = 0;
    void* iterator_ = nullptr; // the break iterator for non-ASCII text
    bool ownsIterator_ = false;
};

// A character is classified by its first scalar ("\r\n" by its carriage
// return), by the Unicode properties Alphabetic, Numeric_Type and White_Space.
bool isLetterOrNumber(std::string_view character);
bool isLetter(std::string_view character);
bool isWhitespace(std::string_view character);

// The number of characters of a text, counting stops at limit.
std::size_t characterCount(std::string_view text, std::size_t limit = static_cast<std::size_t>(-1));
// The first `count` characters of a text; all of it when it has fewer.
std::string_view characterPrefix(std::string_view text, std::size_t count);
// The text as it stands up to `count` characters; a longer one as its first
// `count` characters and an ellipsis.
std::string shortenedText(std::string_view text, std::size_t count);

// A whole number with a comma between groups of three digits, as English
// writes it: "400,000".
std::string groupedNumber(std::size_t value);

// The words of a text: its maximal runs of characters that are letters or
// numbers. Every other character separates words; there are no empty words.
class WordScanner {
  public:
    explicit WordScanner(std::string_view text) : text_(text), characters_(text) {}

    std::optional<std::string_view> next();

  private:
    std::string_view text_;
    CharacterScanner characters_;
};

} // namespace halvenmoor
