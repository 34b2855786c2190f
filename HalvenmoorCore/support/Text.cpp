#include "HalvenmoorCore/support/Text.h"

#include <cstring>
#include <memory>
#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/unorm2.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

namespace halvenmoor {

namespace {

// Decodes the scalar at the front of text; negative when ill-formed.
UChar32 firstScalar(std::string_view text) {
    if (text.empty()) {
        return -1;
    }
    std::int32_t offset = 0;
    UChar32 c;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), offset,
            static_cast<std::int32_t>(text.size()), c);
    return c;
}

// One grapheme break iterator per thread, lent to one scanner at a time; a
// scanner made while another one on the same thread holds it gets its own.
struct ThreadBreakIterator {
    std::unique_ptr<icu::BreakIterator> iterator;
    bool lent = false;
};

thread_local ThreadBreakIterator threadIterator;

icu::BreakIterator* makeCharacterIterator() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
        return nullptr;
    }
    return iterator.release();
}

} // namespace

// Eight bytes at a time: addresses are long and nearly always ASCII.
bool isASCII(std::string_view text) {
    const char* data = text.data();
    std::size_t size = text.size();
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + i, 8);
        if (word & 0x8080808080808080ULL) {
            return false;
        }
    }
    for (; i < size; ++i) {
        if (static_cast<unsigned char>(data[i]) >= 0x80) {
            return false;
        }
    }
    return true;
}

std::string lowercased(std::string_view text) {
    // One branch-free pass that the compiler can vectorise: ASCII letters
    // are lowered while the high bits of all bytes are gathered.
    std::string result(text.size(), '\0');
    char* out = result.data();
    unsigned char seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        seen |= c;
        out[i] = static_cast<char>(c + (static_cast<unsigned char>(c - 'A') < 26 ? 'a' - 'A' : 0));
    }
    if (seen < 0x80) {
        return result;
    }
    result.clear();
    result.reserve(text.size());
    icu::StringByteSink<std::string> sink(&result);
    UErrorCode status = U_ZERO_ERROR;
    icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())),
                              sink, nullptr, status);
    if (U_FAILURE(status)) {
        // Only a failed allocation gets here; the text as it stands is the
        // least wrong answer.
        return std::string(text);
    }
    return result;
}

std::string normalizedNFC(std::string_view text) {
    if (isASCII(text) || !isValidUTF8(text)) {
        return std::string(text);
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) {
        return std::string(text);
    }
    std::string result;
    icu::StringByteSink<std::string> sink(&result);
    nfc->normalizeUTF8(0, icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())), sink,
                       nullptr, status);
    return U_SUCCESS(status) ? result : std::string(text);
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a == b) {
        return true;
    }
    const icu::UnicodeString first =
        icu::UnicodeString::fromUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())));
    const icu::UnicodeString second =
        icu::UnicodeString::fromUTF8(icu::StringPiece(b.data(), static_cast<int32_t>(b.size())));
    UErrorCode status = U_ZERO_ERROR;
    const int32_t order = unorm_compare(first.getBuffer(), first.length(), second.getBuffer(),
                                        second.length(), U_COMPARE_IGNORE_CASE, &status);
    return U_SUCCESS(status) && order == 0;
}

std::string_view trimmedWhitespace(std::string_view text) {
    return trimmedScalars(text,
                          [](char32_t scalar) { return u_isUWhiteSpace(static_cast<UChar32>(scalar)) != 0; });
}

std::string_view trimmedScalars(std::string_view text, bool (*trimmed)(char32_t scalar)) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t start = 0;
    while (start < length) {
        std::int32_t next = start;
        UChar32 c = 0;
        U8_NEXT(bytes, next, length, c);
        if (c < 0 || !trimmed(static_cast<char32_t>(c))) {
            break;
        }
        start = next;
    }
    std::int32_t end = length;
    while (end > start) {
        std::int32_t previous = end;
        UChar32 c = 0;
        U8_PREV(bytes, start, previous, c);
        if (c < 0 || !trimmed(static_cast<char32_t>(c))) {
            break;
        }
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

bool isValidUTF8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    auto length = static_cast<std::int32_t>(text.size());
    std::int32_t offset = 0;
    while (offset < length) {
        if (offset + 8 <= length) {
            std::uint64_t word;
            std::memcpy(&word, bytes + offset, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                offset += 8;
                continue;
            }
        }
        if (bytes[offset] < 0x80) {
            ++offset;
            continue;
        }
        UChar32 c;
        U8_NEXT(bytes, offset, length, c);
        if (c < 0) {
            return false;
        }
    }
    return true;
}

std::string repairedUTF8(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    auto length = static_cast<std::int32_t>(text.size());
    std::int32_t offset = 0;
    while (offset < length) {
        std::int32_t start = offset;
        UChar32 c;
        U8_NEXT(bytes, offset, length, c);
        if (c < 0) {
            result += "\xEF\xBF\xBD";
        } else {
            result.append(text.data() + start, static_cast<std::size_t>(offset - start));
        }
    }
    return result;
}

std::string_view trimmedASCII(std::string_view text, std::string_view characters) {
    const auto first = text.find_first_not_of(characters);
    if (first == std::string_view::npos) {
        return text.substr(0, 0);
    }
    return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// ---- Characters -------------------------------------------------------------

CharacterScanner::CharacterScanner(std::string_view text) : text_(text) {
    if (isASCII(text) || text.size() > static_cast<std::size_t>(INT32_MAX)) {
        return;
    }
    icu::BreakIterator* iterator = nullptr;
    if (!threadIterator.lent) {
        if (!threadIterator.iterator) {
            threadIterator.iterator.reset(makeCharacterIterator());
        }
        iterator = threadIterator.iterator.get();
        threadIterator.lent = iterator != nullptr;
    }
    if (!iterator) {
        iterator = makeCharacterIterator();
        ownsIterator_ = iterator != nullptr;
    }
    if (!iterator) {
        return; // walked scalar by scalar below
    }
    UErrorCode status = U_ZERO_ERROR;
    UText ut = UTEXT_INITIALIZER;
    utext_openUTF8(&ut, text.data(), static_cast<std::int64_t>(text.size()), &status);
    // The iterator keeps a shallow clone of the UText, so the local one can
    // be closed at once.
    iterator->setText(&ut, status);
    utext_close(&ut);
    if (U_FAILURE(status)) {
        if (ownsIterator_) {
            delete iterator;
            ownsIterator_ = false;
        } else {
            threadIterator.lent = false;
        }
        return;
    }
    iterator_ = iterator;
}

CharacterScanner::~CharacterScanner() {
    auto* iterator = static_cast<icu::BreakIterator*>(iterator_);
    if (!iterator) {
        return;
    }
    if (ownsIterator_) {
        delete iterator;
    } else {
        threadIterator.lent = false;
    }
}

std::optional<std::string_view> CharacterScanner::next() {
    if (position_ >= text_.size()) {
        return std::nullopt;
    }
    std::size_t start = position_;
    if (auto* iterator = static_cast<icu::BreakIterator*>(iterator_)) {
        // The scanner only moves forward, so the iterator's own position
        // always equals start here.
        std::int32_t boundary = iterator->next();
        position_ = boundary == icu::BreakIterator::DONE || static_cast<std::size_t>(boundary) <= start
                        ? text_.size()
                        : static_cast<std::size_t>(boundary);
    } else if (static_cast<unsigned char>(text_[start]) < 0x80) {
        bool crlf = text_[start] == '\r' && start + 1 < text_.size() && text_[start + 1] == '\n';
        position_ = start + (crlf ? 2 : 1);
    } else {
        // Only when no break iterator could be made: one scalar at a time.
        std::int32_t offset = static_cast<std::int32_t>(start);
        UChar32 c;
        U8_NEXT(reinterpret_cast<const std::uint8_t*>(text_.data()), offset,
                static_cast<std::int32_t>(text_.size()), c);
        (void)c;
        position_ = static_cast<std::size_t>(offset);
    }
    return text_.substr(start, position_ - start);
}

bool isLetterOrNumber(std::string_view character) {
    if (character.empty()) {
        return false;
    }
    auto first = static_cast<unsigned char>(character.front());
    if (first < 0x80) {
        return (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') ||
               (first >= '0' && first <= '9');
    }
    UChar32 c = firstScalar(character);
    if (c < 0) {
        return false;
    }
    return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) ||
           u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isLetter(std::string_view character) {
    const UChar32 c = firstScalar(character);
    return c >= 0 && u_hasBinaryProperty(c, UCHAR_ALPHABETIC);
}

bool isWhitespace(std::string_view character) {
    if (!character.empty() && static_cast<unsigned char>(character.front()) < 0x80) {
        return isASCIIWhitespace(character.front());
    }
    UChar32 c = firstScalar(character);
    return c >= 0 && u_isUWhiteSpace(c);
}

std::size_t characterCount(std::string_view text, std::size_t limit) {
    if (isASCII(text)) {
        std::size_t count = 0;
        for (std::size_t i = 0; i < text.size() && count < limit; ++i) {
            if (!(text[i] == '\n' && i > 0 && text[i - 1] == '\r')) {
                ++count;
            }
        }
        return count;
    }
    CharacterScanner scanner(text);
    std::size_t count = 0;
    while (count < limit && scanner.next()) {
        ++count;
    }
    return count;
}

std::string_view characterPrefix(std::string_view text, std::size_t count) {
    CharacterScanner scanner(text);
    std::size_t end = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const auto character = scanner.next();
        if (!character) {
            return text;
        }
        end = static_cast<std::size_t>(character->data() - text.data()) + character->size();
    }
    return text.substr(0, end);
}

std::string shortenedText(std::string_view text, std::size_t count) {
    if (characterCount(text, count + 1) <= count) {
        return std::string(text);
    }
    return std::string(characterPrefix(text, count)) + "\u2026";
}

std::string groupedNumber(std::size_t value) {
    std::string digits = std::to_string(value);
    for (std::size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, 1, ',');
    }
    return digits;
}

std::optional<std::string_view> WordScanner::next() {
    while (auto character = characters_.next()) {
        if (!isLetterOrNumber(*character)) {
            continue;
        }
        std::size_t start = static_cast<std::size_t>(character->data() - text_.data());
        std::size_t end = start + character->size();
        while (auto following = characters_.next()) {
            if (!isLetterOrNumber(*following)) {
                break;
            }
            end = static_cast<std::size_t>(following->data() - text_.data()) + following->size();
        }
        return text_.substr(start, end - start);
    }
    return std::nullopt;
}

} // namespace halvenmoor
