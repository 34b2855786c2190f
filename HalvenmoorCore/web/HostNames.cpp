#include "HalvenmoorCore/web/HostNames.h"

#include "HalvenmoorCore/web/UnicodeText.h"

namespace halvenmoor {

namespace {

bool isHostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

void removeTrailingDots(std::string_view& text) {
    while (!text.empty() && text.back() == '.') {
        text.remove_suffix(1);
    }
}

} // namespace

std::optional<std::string> normalizeHost(std::string_view text) {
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

    std::string host;
    if (isASCII(t)) {
        host = t;
    } else if (auto ascii = asciiHostForm(t)) {
        // The conversion maps the full stops of other scripts ("。") to ".",
        // so a trailing one only shows now, and must go like any other.
        std::string_view converted = *ascii;
        removeTrailingDots(converted);
        host = converted;
    } else {
        return std::nullopt; // what stays non-ASCII can't pass the test below
    }

    if (host.empty() || (host.find('.') == std::string::npos && host != "localhost")) {
        return std::nullopt;
    }
    for (char c : host) {
        if (!isHostCharacter(c)) {
            return std::nullopt;
        }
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
