#include "HalvenmoorCore/control/ControlText.h"

#include "HalvenmoorCore/web/UnicodeText.h"

#include <charconv>
#include <unicode/unistr.h>
#include <unicode/unorm2.h>

namespace halvenmoor {

std::string_view ControlText::trimmed(std::string_view text) {
    return trimmedWhitespace(text);
}

std::string_view ControlText::trimmedSpacesAndTabs(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return text.substr(0, 0);
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string ControlText::lowercased(std::string_view text) {
    return halvenmoor::lowercased(text);
}

bool ControlText::sameIgnoringCase(std::string_view a, std::string_view b) {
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

std::optional<std::int64_t> ControlText::integer(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    // Read with the sign so that the most negative value still fits.
    const std::string signedDigits = (negative ? "-" : "") + std::string(digits);
    std::int64_t value = 0;
    const char* end = signedDigits.data() + signedDigits.size();
    const auto result = std::from_chars(signedDigits.data(), end, value);
    if (result.ec != std::errc() || result.ptr != end) {
        return std::nullopt;
    }
    return value;
}

} // namespace halvenmoor
