#include "HalvenmoorCore/web/HostNames.h"

#include <algorithm>
#include <unicode/bytestream.h>
#include <unicode/idna.h>

#include "HalvenmoorCore/support/Text.h"

namespace halvenmoor {

namespace {

bool isHostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// White space and other controls never stand in a host a browser opens.
bool isControlOrSpace(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7f;
}

void removeTrailingDots(std::string_view& text) {
    while (!text.empty() && text.back() == '.') {
        text.remove_suffix(1);
    }
}

const icu::IDNA* sharedIDNA() {
    // An IDNA instance is immutable and safe to use from several threads.
    static const icu::IDNA* const idna = [] {
        UErrorCode status = U_ZERO_ERROR;
        icu::IDNA* instance = icu::IDNA::createUTS46Instance(UIDNA_NONTRANSITIONAL_TO_ASCII, status);
        return U_SUCCESS(status) ? instance : nullptr;
    }();
    return idna;
}

} // namespace

std::optional<std::string> asciiHostForm(std::string_view host) {
    const icu::IDNA* idna = sharedIDNA();
    if (!idna || host.size() > static_cast<std::size_t>(INT32_MAX)) {
        return std::nullopt;
    }
    std::string result;
    icu::StringByteSink<std::string> sink(&result);
    icu::IDNAInfo info;
    UErrorCode status = U_ZERO_ERROR;
    idna->nameToASCII_UTF8(icu::StringPiece(host.data(), static_cast<std::int32_t>(host.size())), sink, info,
                           status);
    // Browsers convert names with misplaced hyphens, empty labels or more
    // than DNS allows; everything else (disallowed characters, bad
    // punycode, bidi and joiner rules) leaves no ASCII form.
    constexpr std::uint32_t tolerated = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                        UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                        UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
    if (U_FAILURE(status) || (info.getErrors() & ~tolerated) != 0 || result.empty()) {
        return std::nullopt;
    }
    return lowercased(result);
}

namespace {

// What both readings of a host share: any scheme, path, query and port
// dropped, one leading "*." and every trailing dot removed, and an
// international name in its ASCII form. A name with no ASCII form stays as
// it was.
std::string cleanedHost(std::string_view text) {
    std::string lower = lowercased(trimmedWhitespace(text));
    std::string_view t = lower;
    if (std::size_t scheme = t.find("://"); scheme != std::string_view::npos) {
        t.remove_prefix(scheme + 3);
    }
    t = t.substr(0, t.find('/'));
    t = t.substr(0, t.find('?'));
    if (std::size_t port = t.rfind(':'); port != std::string_view::npos) {
        t = t.substr(0, port);
    }
    if (t.starts_with("*.")) {
        t.remove_prefix(2);
    }
    removeTrailingDots(t);

    if (!isASCII(t)) {
        if (auto ascii = asciiHostForm(t)) {
            // The conversion maps the full stops of other scripts ("。") to ".",
            // so a trailing one only shows now, and must go like any other.
            std::string_view converted = *ascii;
            removeTrailingDots(converted);
            return std::string(converted);
        }
    }
    return std::string(t);
}

bool namesAHost(std::string_view host) {
    return !host.empty() && (host.find('.') != std::string_view::npos || host == "localhost");
}

} // namespace

std::optional<std::string> normalizeHost(std::string_view text) {
    std::string host = cleanedHost(text);
    if (!namesAHost(host) || !std::all_of(host.begin(), host.end(), isHostCharacter)) {
        return std::nullopt;
    }
    return host;
}

std::optional<std::string> hostForMatching(std::string_view text) {
    std::string host = cleanedHost(text);
    if (!namesAHost(host) || std::any_of(host.begin(), host.end(), isControlOrSpace)) {
        return std::nullopt;
    }
    return host;
}

std::optional<HostRule> makeHostRule(std::string_view pattern, bool isException) {
    auto host = normalizeHost(pattern);
    if (!host) {
        return std::nullopt;
    }
    return HostRule{std::move(*host), isException};
}

} // namespace halvenmoor
