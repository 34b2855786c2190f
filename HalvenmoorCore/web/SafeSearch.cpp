#include "HalvenmoorCore/web/SafeSearch.h"

#include <algorithm>
#include <array>
#include <vector>

#include "HalvenmoorCore/support/Text.h"
#include "HalvenmoorCore/web/Hashing.h"
#include "HalvenmoorCore/web/HostNames.h"

namespace halvenmoor {

namespace {

constexpr std::array<std::string_view, 6> googlePrefixes{"www", "images", "m", "encrypted", "ipv4", "ipv6"};

constexpr std::array<std::string_view, 36> engines{
    // privacy and meta search engines
    "startpage.com", "qwant.com", "ecosia.org", "mojeek.com", "metager.org", "swisscows.com",
    "search.brave.com", "presearch.com", "searx.be", "dogpile.com", "metacrawler.com", "webcrawler.com",
    "gibiru.com",
    // Russia, with several of its country domains
    "yandex.ru", "yandex.com", "yandex.by", "yandex.kz", "yandex.ua", "yandex.com.tr", "ya.ru",
    // China
    "baidu.com", "sogou.com", "so.com", "sm.cn",
    // Korea
    "search.naver.com", "search.daum.net",
    // Japan
    "search.yahoo.co.jp", "search.goo.ne.jp",
    // Czech Republic
    "search.seznam.cz",
    // older web portals
    "ask.com", "search.aol.com", "search.lycos.com", "excite.com", "info.com", "hotbot.com",
    "search.myway.com"};

constexpr bool allFilled(const std::array<std::string_view, 36>& list) {
    for (std::string_view entry : list) {
        if (entry.empty()) {
            return false;
        }
    }
    return true;
}
static_assert(allFilled(engines), "an empty engine entry would match every host");

bool isNamed(const QueryItemText& item, std::string_view name) {
    if (item.name == name) {
        return true;
    }
    return item.name.find('%') != std::string_view::npos && percentDecodedLeniently(item.name) == name;
}

std::string valueOf(const QueryItemText& item) {
    return item.value ? percentDecodedLeniently(*item.value) : std::string();
}

// Makes name=value the one item of that name, appended last; the other items
// keep their order and their encoding.
SafeSearch::Verdict force(const WebAddress& address, std::string_view name, std::string_view value) {
    std::vector<QueryItemText> items = address.url.percentEncodedQueryItems();
    std::size_t named = 0;
    bool alreadySet = false;
    for (const QueryItemText& item : items) {
        if (isNamed(item, name)) {
            ++named;
            alreadySet = item.value.has_value() && valueOf(item) == value;
        }
    }
    if (named == 1 && alreadySet) {
        return SafeSearch::Verdict::fine();
    }
    std::erase_if(items, [&](const QueryItemText& item) { return isNamed(item, name); });
    items.push_back(QueryItemText{name, value});
    URLComponents rewritten = address.url;
    rewritten.setPercentEncodedQueryItems(items);
    return SafeSearch::Verdict::rewrite(rewritten.string());
}

bool hasQueryItemNamed(const URLComponents& url, std::string_view name) {
    bool found = false;
    url.forEachPercentEncodedQueryItem(
        [&](const QueryItemText& item) { found = found || isNamed(item, name); });
    return found;
}

} // namespace

bool isGoogleHost(std::string_view host) {
    std::array<std::string_view, 4> labels;
    std::size_t count = 0;
    std::size_t start = 0;
    while (start <= host.size()) {
        std::size_t dot = host.find('.', start);
        std::size_t end = dot == std::string_view::npos ? host.size() : dot;
        if (end > start) {
            if (count == labels.size()) {
                return false; // even without a prefix, more than three labels
            }
            labels[count++] = host.substr(start, end - start);
        }
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    std::size_t first = 0;
    if (count > 0 &&
        std::find(googlePrefixes.begin(), googlePrefixes.end(), labels[0]) != googlePrefixes.end()) {
        first = 1;
    }
    std::size_t remaining = count - first;
    if (remaining < 2 || remaining > 3 || labels[first] != "google") {
        return false;
    }
    for (std::size_t i = first + 1; i < count; ++i) {
        if (characterCount(labels[i], 4) > 3) {
            return false;
        }
    }
    return true;
}

std::span<const std::string_view> SafeSearch::unsupportedEngines() {
    return engines;
}

SafeSearch::Verdict SafeSearch::verdict(const WebAddress& address) {
    const std::string& host = address.host;
    const std::string& path = address.path;
    for (std::string_view engine : engines) {
        if (isHostWithin(host, engine)) {
            return Verdict::unsupported(std::string(engine));
        }
    }
    if (isGoogleHost(host) && (path == "/search" || path == "/imgres" || path == "/images")) {
        return force(address, "safe", "active");
    }
    if (isHostWithin(host, bingDomain) && path.ends_with("/search")) {
        return force(address, "adlt", "strict");
    }
    if (isHostWithin(host, yahooSearchHost) && path.starts_with("/search")) {
        return force(address, "vm", "r");
    }
    if (isHostWithin(host, duckDuckGoDomain)) {
        if (host == duckDuckGoSafeHost || !hasQueryItemNamed(address.url, "q")) {
            return Verdict::fine();
        }
        URLComponents moved = address.url;
        if (!moved.setPercentEncodedHost(duckDuckGoSafeHost)) {
            return Verdict::fine();
        }
        return Verdict::rewrite(moved.string());
    }
    return Verdict::fine();
}

SafeSearch::Verdict SafeSearch::check(std::string_view addressText) {
    WebAddress::Reading reading = WebAddress::read(addressText);
    switch (reading.kind()) {
    case WebAddress::Reading::Kind::tooLong:
        return Verdict::unsupported(std::string(longAddressLabel));
    case WebAddress::Reading::Kind::other:
        return Verdict::fine();
    case WebAddress::Reading::Kind::web:
        break;
    }
    return verdict(*reading.address());
}

std::size_t SafeSearch::Verdict::hashValue() const {
    return hashCombine(static_cast<std::size_t>(kind_), hashText(payload_));
}

} // namespace halvenmoor
