/*
 * Splits an address into byte ranges over one owned string, hands out the parts as views or
 * decoded copies, and rebuilds the string when its host or query is replaced. Parsing scans left
 * to right for delimiters, collects views, then turns them into offsets before the string moves
 * into the object. Both setters gather the current parts, swap one and have the whole text
 * assembled again. Text and offsets change together there, so a view taken before a successful
 * edit must not be used after it.
 */
#include "HalvenmoorCore/web/URLComponents.h"

#include "HalvenmoorCore/support/Text.h"

namespace halvenmoor {

namespace {

// Digits, "+", "-" and "." count only after the first character, so "h2" can be a scheme and "2h"
// can't.
bool isSchemeCharacter(char c, bool first) {
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (first) {
        return letter;
    }
    return letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

bool isValidScheme(std::string_view text) {
    // An empty scheme is refused here, since the loop below would let it through; a text starting
    // with ":" therefore doesn't parse.
    if (text.empty()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!isSchemeCharacter(text[i], i == 0)) {
            return false;
        }
    }
    return true;
}

// A port is digits only, up to 65535; an empty port is allowed and means
// none.
bool isValidPort(std::string_view text) {
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
        // Testing after each digit keeps the value from overflowing however long the text is:
        // "65536" reaches 6553, then 65536, and stops. Leading zeros pass, as in "00080".
        if (value > 65535) {
            return false;
        }
    }
    return true;
}

// find_first_of with a set looks each byte up in the set; the address
// delimiters are few enough to test directly.
template <class Predicate> std::size_t findFirst(std::string_view text, std::size_t from, Predicate is) {
    for (std::size_t i = from; i < text.size(); ++i) {
        if (is(text[i])) {
            return i;
        }
    }
    return std::string_view::npos;
}

bool endsScheme(char c) {
    return c == ':' || c == '/' || c == '?' || c == '#';
}
bool endsAuthority(char c) {
    return c == '/' || c == '?' || c == '#';
}
bool endsPath(char c) {
    return c == '?' || c == '#';
}

} // namespace

// Decodes in one pass, so "%2541" becomes "%41" and is not decoded again.
std::optional<std::string> percentDecoded(std::string_view text) {
    if (text.find('%') == std::string_view::npos) {
        if (!isValidUTF8(text)) {
            return std::nullopt;
        }
        return std::string(text);
    }
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            result += text[i];
            continue;
        }
        // Both digits must lie inside the text: in "a%41" the last one is at index 3 of 4 bytes
        // and is read, while "a%4" is refused.
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        int high = hexDigitValue(text[i + 1]);
        int low = hexDigitValue(text[i + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        result += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // UTF-8 can only be judged once everything is decoded, because one character may span several
    // escapes, as in "%C3%A9".
    if (!isValidUTF8(result)) {
        return std::nullopt;
    }
    return result;
}

std::string percentDecodedLeniently(std::string_view text) {
    if (text.find('%') == std::string_view::npos) {
        return isValidUTF8(text) ? std::string(text) : repairedUTF8(text);
    }
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            int high = hexDigitValue(text[i + 1]);
            int low = hexDigitValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                result += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        // After a malformed escape only the "%" is copied and the scan goes on with the very next
        // byte, so "%%41" becomes "%A" and a final "%" stays.
        result += text[i];
    }
    return isValidUTF8(result) ? result : repairedUTF8(result);
}

std::optional<URLComponents> URLComponents::parse(std::string_view text) {
    return parseOwned(std::string(text));
}

std::optional<URLComponents> URLComponents::parseOwned(std::string owned) {
    std::string_view text = owned;
    Parts parts;
    std::size_t position = 0;

    std::size_t delimiter = findFirst(text, 0, endsScheme);
    if (delimiter != std::string_view::npos && text[delimiter] == ':') {
        // A colon before any "/", "?" or "#" can only end a scheme: a
        // relative reference may not hold one in its first segment.
        std::string_view scheme = text.substr(0, delimiter);
        if (!isValidScheme(scheme)) {
            return std::nullopt;
        }
        parts.scheme = scheme;
        position = delimiter + 1;
    }

    if (text.substr(position, 2) == "//") {
        position += 2;
        std::size_t end = findFirst(text, position, endsAuthority);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view authority = text.substr(position, end - position);
        // Browsers take the last "@" as the end of the user part.
        std::size_t at = authority.rfind('@');
        std::string_view hostAndPort = authority;
        if (at != std::string_view::npos) {
            std::string_view userInfo = authority.substr(0, at);
            // The first colon ends the user, so "a:b:c@" gives user "a" and password "b:c".
            // Without a colon the substr takes the whole text and the password stays absent, which
            // differs from the empty one in "a:@".
            std::size_t colon = userInfo.find(':');
            parts.user = userInfo.substr(0, colon);
            if (colon != std::string_view::npos) {
                parts.password = userInfo.substr(colon + 1);
            }
            hostAndPort = authority.substr(at + 1);
        }
        // Holds the port together with its colon, so that "host:" (port present but empty) can be
        // told from "host" (no port).
        std::string_view afterHost;
        // Brackets come first because an IPv6 literal holds colons itself: "[::1]:80" must give
        // host "[::1]" and port "80". After the "]" only a colon or the end is accepted.
        if (!hostAndPort.empty() && hostAndPort.front() == '[') {
            std::size_t close = hostAndPort.find(']');
            if (close == std::string_view::npos) {
                return std::nullopt;
            }
            parts.host = hostAndPort.substr(0, close + 1);
            afterHost = hostAndPort.substr(close + 1);
            if (!afterHost.empty() && afterHost.front() != ':') {
                return std::nullopt;
            }
        } else {
            std::size_t colon = hostAndPort.find(':');
            parts.host = hostAndPort.substr(0, colon);
            if (colon != std::string_view::npos) {
                afterHost = hostAndPort.substr(colon);
            }
        }
        if (!afterHost.empty()) {
            std::string_view port = afterHost.substr(1);
            if (!isValidPort(port)) {
                return std::nullopt;
            }
            parts.port = port;
        }
        position = end;
    }

    // After an authority the path is empty or starts with "/", because only "/", "?", "#" or the
    // end stops the authority.
    std::size_t pathEnd = findFirst(text, position, endsPath);
    if (pathEnd == std::string_view::npos) {
        pathEnd = text.size();
    }
    parts.path = text.substr(position, pathEnd - position);
    position = pathEnd;
    if (position < text.size() && text[position] == '?') {
        // Only "#" ends the query, so a further "?" belongs to it; the fragment then takes all
        // that is left, later "#"s included.
        std::size_t queryEnd = text.find('#', position + 1);
        if (queryEnd == std::string_view::npos) {
            queryEnd = text.size();
        }
        parts.query = text.substr(position + 1, queryEnd - position - 1);
        position = queryEnd;
    }
    if (position < text.size() && text[position] == '#') {
        parts.fragment = text.substr(position + 1);
    }

    // The parts are views of the text, which the split keeps whole.
    URLComponents components;
    auto span = [&text](std::optional<std::string_view> part) {
        return part ? Span{static_cast<std::size_t>(part->data() - text.data()), part->size(), true} : Span{};
    };
    components.scheme_ = span(parts.scheme);
    components.user_ = span(parts.user);
    components.password_ = span(parts.password);
    components.host_ = span(parts.host);
    components.port_ = span(parts.port);
    components.path_ = span(parts.path);
    components.query_ = span(parts.query);
    components.fragment_ = span(parts.fragment);
    // The move must come after the spans are computed, as they are measured from the data of the
    // string being moved.
    components.text_ = std::move(owned);
    return components;
}

std::optional<std::string> URLComponents::host() const {
    auto host = percentEncodedHost();
    if (!host) {
        return std::nullopt;
    }
    return percentDecodedLeniently(*host);
}

// An empty port gives none, like an absent one. The sum needs no checks: parsing let through only
// digits up to 65535, and assembling copies the port unchanged.
std::optional<int> URLComponents::port() const {
    auto port = part(port_);
    if (!port || port->empty()) {
        return std::nullopt;
    }
    int value = 0;
    for (char c : *port) {
        value = value * 10 + (c - '0');
    }
    return value;
}

std::vector<QueryItemText> URLComponents::percentEncodedQueryItems() const {
    std::vector<QueryItemText> items;
    forEachPercentEncodedQueryItem([&](const QueryItemText& item) { items.push_back(item); });
    return items;
}

std::vector<QueryItem> URLComponents::queryItems() const {
    std::vector<QueryItem> items;
    forEachPercentEncodedQueryItem([&](const QueryItemText& item) {
        // Decoding after the split keeps an escaped "&" or "=" inside its item: "a=1%262" is one
        // item with value "1&2". A "+" stays a plus here; callers that want a space replace it
        // themselves.
        QueryItem decoded{percentDecodedLeniently(item.name), std::nullopt};
        if (item.value) {
            decoded.value = percentDecodedLeniently(*item.value);
        }
        items.push_back(std::move(decoded));
    });
    return items;
}

bool URLComponents::setPercentEncodedHost(std::string_view host) {
    if (!host_.present) {
        return false;
    }
    // The new host may view this object's text: assemble copies before it
    // replaces anything.
    Parts current = parts();
    current.host = host;
    assemble(current);
    return true;
}

void URLComponents::setPercentEncodedQueryItems(std::span<const QueryItemText> items) {
    // The query is built in its own string, which must outlive the assemble call, since the parts
    // only view it. Nothing is escaped, so a raw "&" in a name would later read as two items. An
    // empty list leaves an empty query, and the address keeps its "?".
    std::string query;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            query += '&';
        }
        query += items[i].name;
        if (items[i].value) {
            query += '=';
            query += *items[i].value;
        }
    }
    Parts current = parts();
    current.query = query;
    assemble(current);
}

// The result views the current text and is good only until that text is replaced.
URLComponents::Parts URLComponents::parts() const {
    Parts parts;
    parts.scheme = part(scheme_);
    parts.user = part(user_);
    parts.password = part(password_);
    parts.host = part(host_);
    parts.port = part(port_);
    parts.path = view(path_);
    parts.query = part(query_);
    parts.fragment = part(fragment_);
    return parts;
}

void URLComponents::assemble(const Parts& parts) {
    std::string text;
    Span scheme, user, password, host, port, path, query, fragment;
    auto append = [&text](std::string_view piece) {
        // The span is taken before appending, while the text's size is still the offset where the
        // piece will begin.
        Span span{text.size(), piece.size(), true};
        text += piece;
        return span;
    };
    if (parts.scheme) {
        scheme = append(*parts.scheme);
        text += ':';
    }
    // User, password and port are written only along with a host; parsing sets them only inside an
    // authority, so none is lost.
    if (parts.host) {
        text += "//";
        if (parts.user) {
            user = append(*parts.user);
            if (parts.password) {
                text += ':';
                password = append(*parts.password);
            }
            text += '@';
        }
        host = append(*parts.host);
        if (parts.port) {
            text += ':';
            port = append(*parts.port);
        }
    }
    path = append(parts.path);
    if (parts.query) {
        text += '?';
        query = append(*parts.query);
    }
    if (parts.fragment) {
        text += '#';
        fragment = append(*parts.fragment);
    }
    // The old text is replaced last because the parts may still view it up to here. If an
    // allocation fails earlier, the object is left unchanged.
    text_ = std::move(text);
    scheme_ = scheme;
    user_ = user;
    password_ = password;
    host_ = host;
    port_ = port;
    path_ = path;
    query_ = query;
    fragment_ = fragment;
}

} // namespace halvenmoor
