#include "HalvenmoorCore/web/BrowserProbe.h"

#include <string_view>

namespace halvenmoor {

namespace {

bool isRegexSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Whether the text holds `<element`, one whitespace character, then any run
// without ">" and then `attribute`: the pattern <element\s[^>]*attribute.
// Scanned by hand: a backtracking regex engine recurses per character and a
// scripting definition is foreign input of any size.
bool hasTagWith(std::string_view text, std::string_view element, std::string_view attribute) {
    constexpr std::size_t none = std::string_view::npos;
    std::size_t start = 0;
    // The next ">" and the next attribute only move forward, so they are
    // searched again only once the scan has passed them: linear in the text.
    std::size_t close = 0;
    std::size_t hit = 0;
    bool closeKnown = false;
    bool hitKnown = false;
    while (true) {
        std::size_t open = text.find(element, start);
        if (open == none) {
            return false;
        }
        std::size_t afterName = open + element.size();
        if (afterName < text.size() && isRegexSpace(text[afterName])) {
            std::size_t from = afterName + 1;
            if (!hitKnown || hit < from) {
                hit = text.find(attribute, from);
                hitKnown = true;
            }
            if (hit == none) {
                return false; // no later tag can hold it either
            }
            if (!closeKnown || close < from) {
                close = text.find('>', from);
                closeKnown = true;
            }
            if (close == none || hit < close) {
                return true;
            }
        }
        start = open + 1;
    }
}

} // namespace

bool BrowserProbe::scriptsTabs(const std::string& definition) {
    return hasTagWith(definition, "<class", "name=\"tab\"") &&
           hasTagWith(definition, "<property", "name=\"URL\"");
}

std::optional<BrowserProbe::Kind> BrowserProbe::kind() const {
    bool opensWeb = schemes.contains("http") && schemes.contains("https");
    bool opensPages =
        documents.contains("public.html") || documents.contains("html") || documents.contains("htm");
    bool browses = activities.contains("NSUserActivityTypeBrowsingWeb");
    if (!opensWeb || !opensPages || !browses) {
        return std::nullopt;
    }
    if (scripting && scriptsTabs(*scripting)) {
        return Kind::connectable;
    }
    if (isGecko) {
        return Kind::unreadable;
    }
    return std::nullopt;
}

} // namespace halvenmoor
