#include "HalvenmoorCore/web/WebAddress.h"

#include <algorithm>

#include "HalvenmoorCore/support/Text.h"
#include "HalvenmoorCore/web/HostNames.h"

namespace halvenmoor {

namespace {

void removeTrailingDots(std::string& host) {
    while (!host.empty() && host.back() == '.') {
        host.pop_back();
    }
}

// The scheme test looks at the raw bytes only, before anything is parsed.
bool hasWebScheme(std::string_view text) {
    char head[8] = {};
    std::size_t count = std::min<std::size_t>(8, text.size());
    for (std::size_t i = 0; i < count; ++i) {
        char c = text[i];
        head[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
    }
    std::string_view lower(head, count);
    return lower.starts_with("http://") || lower.starts_with("https://");
}

// Walks the "/" pieces of a lower-cased, decoded path: "." goes, ".." takes
// the last piece back (nothing at the root), empty pieces vanish.
std::string normalisedPath(std::string_view decoded) {
    std::string result;
    result.reserve(decoded.size() + 1);
    std::size_t start = 0;
    while (start <= decoded.size()) {
        std::size_t slash = decoded.find('/', start);
        std::size_t end = slash == std::string_view::npos ? decoded.size() : slash;
        std::string_view piece = decoded.substr(start, end - start);
        if (piece == "..") {
            std::size_t last = result.rfind('/');
            if (last != std::string::npos) {
                result.resize(last);
            }
        } else if (!piece.empty() && piece != ".") {
            result += '/';
            result += piece;
        }
        if (slash == std::string_view::npos) {
            break;
        }
        start = slash + 1;
    }
    if (result.empty()) {
        result.push_back('/');
    }
    return result;
}

// Whether a raw query item name names a search. Names are short and plain
// almost always, so the common case needs no decoding or allocation.
bool namesSearch(std::string_view rawName) {
    constexpr std::size_t longestKey = 12;
    if (rawName.size() <= longestKey && rawName.find('%') == std::string_view::npos && isASCII(rawName)) {
        char lower[longestKey];
        for (std::size_t i = 0; i < rawName.size(); ++i) {
            char c = rawName[i];
            lower[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
        }
        return WebAddress::isSearchKey(std::string_view(lower, rawName.size()));
    }
    return WebAddress::isSearchKey(lowercased(percentDecodedLeniently(rawName)));
}

} // namespace

bool WebAddress::isSearchKey(std::string_view lowerCaseName) {
    return std::find(searchKeys.begin(), searchKeys.end(), lowerCaseName) != searchKeys.end();
}

WebAddress::Reading WebAddress::read(std::string_view raw) {
    if (!hasWebScheme(raw)) {
        return Reading::other();
    }
    if (raw.size() > maxAddressBytes) {
        return Reading::tooLong();
    }

    // Addresses arrive as text; stray bytes that are not UTF-8 are read the
    // way a text reader would, so every field below is valid text.
    std::string typed = isValidUTF8(raw) ? std::string(raw) : repairedUTF8(raw);
    std::replace(typed.begin(), typed.end(), '\\', '/');

    auto url = URLComponents::parseOwned(std::move(typed));
    if (!url) {
        return Reading::other();
    }
    auto parsedHost = url->host();
    if (!parsedHost) {
        return Reading::other();
    }
    std::string host = std::move(*parsedHost);
    removeTrailingDots(host);
    if (host.empty()) {
        return Reading::other();
    }
    // The limits apply to the host as typed, before the ASCII conversion.
    if (host.size() > maxHostBytes ||
        static_cast<std::size_t>(std::count(host.begin(), host.end(), '.')) > maxHostDots) {
        return Reading::tooLong();
    }
    if (!isASCII(host)) {
        if (auto ascii = asciiHostForm(host)) {
            host = std::move(*ascii);
        }
    }
    host = lowercased(host);
    removeTrailingDots(host);
    if (host.empty()) {
        return Reading::other();
    }

    WebAddress address;
    address.host = std::move(host);
    address.path = normalisedPath(lowercased(url->path()));
    url->forEachPercentEncodedQueryItem([&](const QueryItemText& item) {
        if (!item.value || !namesSearch(item.name)) {
            return;
        }
        std::string search = percentDecodedLeniently(*item.value);
        std::replace(search.begin(), search.end(), '+', ' ');
        address.searches.push_back(lowercased(search));
    });
    address.text = lowercased(url->string());
    address.decodedText = percentDecoded(address.text).value_or(std::string());
    address.url = std::move(*url);
    return Reading::web(std::move(address));
}

} // namespace halvenmoor
