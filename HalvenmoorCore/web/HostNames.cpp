#include "HalvenmoorCore/web/HostNames.h"

#include "HalvenmoorCore/web/UnicodeText.h"

#include <algorithm>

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
