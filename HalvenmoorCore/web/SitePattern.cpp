#include "HalvenmoorCore/web/SitePattern.h"

#include <algorithm>
#include <array>

#include "HalvenmoorCore/support/Text.h"
#include "HalvenmoorCore/web/Hashing.h"
#include "HalvenmoorCore/web/HostNames.h"

namespace halvenmoor {

namespace {

constexpr std::array<std::string_view, 22> recoveryWords{
    "quit",    "quitting",   "stop",     "stopping",   "addiction", "addicted", "addict", "recovery",
    "recover", "recovering", "overcome", "overcoming", "nofap",     "rehab",    "repent", "repentance",
    "tawbah",  "ترك",        "علاج",     "توبة",       "إدمان",     "ادمان"};

static_assert(recoveryWords.back() != "", "every recovery word is filled in");

// The pieces of ASCII text between whitespace bytes, joined with one space:
// what the character walk below gives for it, a run at a time. Entries run
// to thousands of characters and a large block holds tens of thousands.
std::string joinedASCIIPieces(std::string_view text) {
    std::string joined;
    joined.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && isASCIIWhitespace(text[at])) {
            ++at;
        }
        const std::size_t start = at;
        while (at < text.size() && !isASCIIWhitespace(text[at])) {
            ++at;
        }
        if (at > start) {
            if (!joined.empty()) {
                joined += ' ';
            }
            joined.append(text.substr(start, at - start));
        }
    }
    return joined;
}

// The pieces of a text between whitespace characters, joined with one space.
std::string joinedPieces(std::string_view text) {
    if (isASCII(text)) {
        return joinedASCIIPieces(text);
    }
    std::string joined;
    joined.reserve(text.size());
    bool inPiece = false;
    CharacterScanner characters(text);
    while (auto character = characters.next()) {
        if (isWhitespace(*character)) {
            inPiece = false;
            continue;
        }
        if (!inPiece && !joined.empty()) {
            joined += ' ';
        }
        inPiece = true;
        joined += *character;
    }
    return joined;
}

bool hasWord(std::string_view text) {
    return WordScanner(text).next().has_value();
}

bool isASCIILetters(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

// The path of typed site text: after any "://", before "?" or "#", from the
// first "/"; a final "/*" means the same as "/", and empty pieces vanish.
// None when a "*" is left anywhere else.
std::optional<std::string> typedPath(std::string_view s) {
    if (std::size_t scheme = s.find("://"); scheme != std::string_view::npos) {
        s.remove_prefix(scheme + 3);
    }
    s = s.substr(0, s.find_first_of("?#"));
    std::size_t slash = s.find('/');
    std::string_view path = slash == std::string_view::npos ? std::string_view() : s.substr(slash);
    if (path.ends_with("/*")) {
        path.remove_suffix(1);
    }
    std::string result;
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        if (end > start) {
            result += '/';
            result += path.substr(start, end - start);
        }
        start = end + 1;
    }
    if (result.find('*') != std::string::npos) {
        return std::nullopt;
    }
    return result;
}

} // namespace

bool isRecoveryWord(std::string_view word) {
    return std::find(recoveryWords.begin(), recoveryWords.end(), word) != recoveryWords.end();
}

SitePattern SitePattern::searchWord(std::string text) {
    SitePattern pattern(Kind::searchWord, std::move(text));
    WordScanner words(pattern.text_);
    while (auto word = words.next()) {
        pattern.words_.emplace_back(*word);
    }
    return pattern;
}

std::optional<SitePattern> SitePattern::read(std::string_view typed) {
    std::string s = lowercased(trimmedWhitespace(typed));
    if (s == "*" || s == "*.*") {
        return everything();
    }

    struct Prefix {
        std::string_view text;
        Kind kind;
    };
    static constexpr std::array<Prefix, 4> prefixes{{{"search:", Kind::search},
                                                     {"word:", Kind::searchWord},
                                                     {"search_word:", Kind::searchWord},
                                                     {"url:", Kind::url}}};
    for (const Prefix& prefix : prefixes) {
        if (!s.starts_with(prefix.text)) {
            continue;
        }
        std::string joined = joinedPieces(std::string_view(s).substr(prefix.text.size()));
        // A piece that begins with a combining mark fuses with the space put
        // before it into one white-space character, so the joined text
        // would split differently when the stored form is read back (and
        // might not read at all). Settle it now, so what is stored is what
        // reading it gives. ASCII has no combining marks: joined, it is
        // settled already.
        if (!isASCII(joined)) {
            for (std::string settled = joinedPieces(joined); settled != joined;
                 settled = joinedPieces(joined)) {
                joined = std::move(settled);
            }
        }
        if (characterCount(joined, 2) < 2) {
            return std::nullopt;
        }
        switch (prefix.kind) {
        case Kind::search:
            return search(std::move(joined));
        case Kind::searchWord:
            if (!hasWord(joined)) {
                return std::nullopt;
            }
            return searchWord(std::move(joined));
        default:
            return url(std::move(joined));
        }
    }

    if (s.starts_with("*.") && isASCIILetters(std::string_view(s).substr(2))) {
        return ending(s.substr(2));
    }

    auto host = normalizeHost(s);
    if (!host) {
        return std::nullopt;
    }
    // "www" goes only while a dot remains after it: "www.org" stays.
    if (host->starts_with("www.") && host->find('.', 4) != std::string::npos) {
        host->erase(0, 4);
    }
    auto path = typedPath(s);
    if (!path) {
        return std::nullopt;
    }
    if (path->empty()) {
        return SitePattern::host(std::move(*host));
    }
    return SitePattern::path(std::move(*host), std::move(*path));
}

std::string SitePattern::canonical() const {
    switch (kind_) {
    case Kind::host:
        return text_;
    case Kind::path:
        return text_ + prefix_;
    case Kind::ending:
        return "*." + text_;
    case Kind::search:
        return "search:" + text_;
    case Kind::searchWord:
        return "word:" + text_;
    case Kind::url:
        return "url:" + text_;
    case Kind::everything:
        break;
    }
    return "*";
}

bool SitePattern::matches(const WebAddress& address) const {
    switch (kind_) {
    case Kind::host:
        return isHostWithin(address.host, text_);
    case Kind::path: {
        if (!isHostWithin(address.host, text_)) {
            return false;
        }
        const std::string& path = address.path;
        return path.starts_with(prefix_) && (path.size() == prefix_.size() || path[prefix_.size()] == '/');
    }
    case Kind::ending: {
        const std::string& host = address.host;
        return host.size() > text_.size() && host[host.size() - text_.size() - 1] == '.' &&
               host.ends_with(text_);
    }
    case Kind::search:
        return std::any_of(address.searches.begin(), address.searches.end(), [&](const std::string& search) {
            return search.find(text_) != std::string::npos;
        });
    case Kind::searchWord:
        return matchesSearchWords(address);
    case Kind::url:
        return address.text.find(text_) != std::string::npos ||
               address.decodedText.find(text_) != std::string::npos;
    case Kind::everything:
        break;
    }
    return true;
}

bool SitePattern::matchesSearchWords(const WebAddress& address) const {
    if (words_.empty()) {
        return false;
    }
    std::vector<std::string_view> words;
    for (const std::string& search : address.searches) {
        words.clear();
        WordScanner scanner(search);
        while (auto word = scanner.next()) {
            words.push_back(*word);
        }
        if (words.size() < words_.size()) {
            continue;
        }
        bool escapes = std::any_of(words.begin(), words.end(), [&](std::string_view word) {
            return isRecoveryWord(word) && std::find(words_.begin(), words_.end(), word) == words_.end();
        });
        if (escapes) {
            continue;
        }
        for (std::size_t i = 0; i + words_.size() <= words.size(); ++i) {
            if (std::equal(words_.begin(), words_.end(), words.begin() + static_cast<std::ptrdiff_t>(i))) {
                return true;
            }
        }
    }
    return false;
}

std::size_t SitePattern::hashValue() const {
    std::size_t hash = std::hash<int>{}(static_cast<int>(kind_));
    switch (kind_) {
    case Kind::path:
        return hashCombine(hashCombine(hash, hashText(text_)), hashText(prefix_));
    case Kind::everything:
        return hash;
    default:
        return hashCombine(hash, hashText(text_));
    }
}

} // namespace halvenmoor
