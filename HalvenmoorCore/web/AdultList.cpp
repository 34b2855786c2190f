#include "HalvenmoorCore/web/AdultList.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "HalvenmoorCore/support/Crypto.h"
#include "HalvenmoorCore/support/Resources.h"
#include "HalvenmoorCore/support/Text.h"
#include "HalvenmoorCore/web/HostNames.h"
#include "HalvenmoorCore/web/SafeSearch.h"

namespace halvenmoor {

namespace {

constexpr std::array<std::string_view, 4> adultTopLevelDomains{"xxx", "porn", "adult", "sex"};

// Looked for inside each label, so they must be rare in ordinary names:
// "sex" would catch "essex", "nude" German noodles ("nudeln") and "milf" the
// towns called Milford; such words are left to the hashed list.
constexpr std::array<std::string_view, 29> adultHostKeywords{
    // explicit words
    "porn", "xxx", "hentai", "nsfw", "erotic", "boobs", "camgirl", "fetish", "bdsm", "blowjob", "cumshot",
    "gangbang",
    // large adult sites
    "xvideos", "xhamster", "redtube", "xnxx", "spankbang", "brazzers", "chaturbate", "livejasmin",
    "bongacams", "stripchat", "camsoda", "myfreecams", "eporner", "youjizz", "rule34", "jerkmate", "tnaflix"};

constexpr std::array<std::string_view, 5> hostKeywordExemptions{"addict", "recover", "quit", "nofap",
                                                                "rehab"};

// The engines rewritten by strict SafeSearch (Bing, DuckDuckGo, Yahoo's
// search host) and ten video and social sites; the engines without
// enforceable SafeSearch follow, and Google is recognised by rule.
constexpr std::array<std::string_view, 13> mainSearchHosts{
    "bing.com",        "duckduckgo.com", "search.yahoo.com", "youtube.com",  "vimeo.com",
    "dailymotion.com", "tiktok.com",     "instagram.com",    "facebook.com", "x.com",
    "twitter.com",     "reddit.com",     "tumblr.com"};

// Whole words only, so every one of them is unambiguous on its own; common
// words such as "sex" or "nude", and words with an innocent sense ("tits"
// are birds), count only inside the phrases below or not at all.
constexpr std::array<std::string_view, 78> adultWords{
    // explicit words with their plural and verb forms
    "porn", "porno", "pornos", "porns", "pornography", "pornographic", "pornstar", "pornstars", "xxx", "nsfw",
    "hentai", "milf", "milfs", "boobs", "boobies", "titties", "sexvideo", "sexvideos", "pornvideos",
    "blowjob", "blowjobs", "handjob", "handjobs", "cumshot", "cumshots", "creampie", "creampies", "gangbang",
    "gangbangs", "bukkake", "deepthroat", "masturbate", "masturbating", "masturbation", "orgasm", "orgasms",
    "horny", "nudes", "sexting", "sextape", "sextapes", "sexcam", "sexcams", "camgirl", "camgirls", "dildo",
    "dildos", "erotica", "striptease", "smut",
    // slang and abbreviations
    "bdsm", "jav", "rule34", "r34",
    // large adult sites
    "xnxx", "pornhub", "xvideos", "xhamster", "redtube", "youporn", "spankbang", "brazzers", "chaturbate",
    "livejasmin", "bongacams", "stripchat", "eporner", "nhentai",
    // subscription platforms
    "onlyfans", "fansly",
    // Arabic
    "سكس", "نيك", "اباحي", "إباحي", "اباحية", "إباحية", "بورن", "زب"};

constexpr std::array<std::string_view, 32> exemptWords{
    "quit",     "quitting",   "stop",  "stopping", "addiction", "addicted", "recovery",   "recover",
    "overcome", "overcoming", "avoid", "block",    "blocker",   "blocking", "harm",       "harms",
    "effects",  "statistics", "haram", "islam",    "islamic",   "repent",   "repentance", "tawbah",
    "nofap",    "ترك",        "علاج",  "توبة",     "حكم",       "إدمان",    "ادمان",      "أضرار"};

constexpr std::array<std::string_view, 26> phrases{
    "sex video",    "sex videos",  "sex tape",      "sex tapes",   "sex scene",   "sex scenes",
    "sex chat",     "sex cam",     "sex movie",     "sex movies",  "sex pics",    "sex photos",
    "nude photos",  "nude pics",   "nude pictures", "nude video",  "nude videos", "nude selfies",
    "naked photos", "naked pics",  "naked women",   "naked girls", "oral sex",    "anal sex",
    "phone sex",    "adult videos"};

// Every list is exactly as long as its array says: a missing entry would be
// an empty text that matches everywhere.
template <std::size_t N> constexpr bool allFilled(const std::array<std::string_view, N>& list) {
    for (std::string_view entry : list) {
        if (entry.empty()) {
            return false;
        }
    }
    return true;
}
static_assert(allFilled(adultTopLevelDomains) && allFilled(adultHostKeywords) &&
              allFilled(hostKeywordExemptions));
static_assert(allFilled(mainSearchHosts) && allFilled(adultWords) && allFilled(exemptWords) &&
              allFilled(phrases));

// A sorted copy for binary search, made once.
template <std::size_t N>
std::vector<std::string_view> sortedWords(const std::array<std::string_view, N>& words) {
    std::vector<std::string_view> sorted(words.begin(), words.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

bool holds(const std::vector<std::string_view>& sorted, std::string_view word) {
    return std::binary_search(sorted.begin(), sorted.end(), word);
}

const std::vector<std::string_view>& sortedAdultWords() {
    static const std::vector<std::string_view> words = sortedWords(adultWords);
    return words;
}

const std::vector<std::string_view>& sortedExemptWords() {
    static const std::vector<std::string_view> words = sortedWords(exemptWords);
    return words;
}

using WordPair = std::pair<std::string_view, std::string_view>;

const std::vector<WordPair>& sortedPhrases() {
    static const std::vector<WordPair> pairs = [] {
        std::vector<WordPair> result;
        for (std::string_view phrase : phrases) {
            std::size_t space = phrase.find(' ');
            result.emplace_back(phrase.substr(0, space), phrase.substr(space + 1));
        }
        std::sort(result.begin(), result.end());
        return result;
    }();
    return pairs;
}

const std::array<std::string_view, 49>& joinedSearchHosts() {
    static const std::array<std::string_view, 49> hosts = [] {
        std::array<std::string_view, 49> result{};
        auto engines = SafeSearch::unsupportedEngines();
        auto end = std::copy(mainSearchHosts.begin(), mainSearchHosts.end(), result.begin());
        std::copy(engines.begin(), engines.end(), end);
        return result;
    }();
    return hosts;
}

// Keywords bucketed by their first byte, so a label is scanned once instead
// of once per keyword.
template <std::size_t N> struct KeywordIndex {
    std::array<std::vector<std::string_view>, 256> byFirstByte;

    explicit KeywordIndex(const std::array<std::string_view, N>& keywords) {
        for (std::string_view keyword : keywords) {
            byFirstByte[static_cast<unsigned char>(keyword.front())].push_back(keyword);
        }
    }

    bool foundIn(std::string_view label) const {
        for (std::size_t i = 0; i < label.size(); ++i) {
            for (std::string_view keyword : byFirstByte[static_cast<unsigned char>(label[i])]) {
                if (label.substr(i, keyword.size()) == keyword) {
                    return true;
                }
            }
        }
        return false;
    }
};

bool isAdultByKeyword(std::string_view label) {
    static const KeywordIndex<29> keywords(adultHostKeywords);
    static const KeywordIndex<5> exemptions(hostKeywordExemptions);
    return keywords.foundIn(label) && !exemptions.foundIn(label);
}

constexpr std::size_t examinedLabels = 10;

} // namespace

// ---- The hashed list ---------------------------------------------------------

AdultKeys AdultKeys::fromBytes(std::string_view bytes) {
    AdultKeys keys;
    keys.keys_.reserve(bytes.size() / 8);
    for (std::size_t offset = 0; offset + 8 <= bytes.size(); offset += 8) {
        std::uint64_t key = 0;
        for (std::size_t i = 0; i < 8; ++i) {
            key = (key << 8) | static_cast<unsigned char>(bytes[offset + i]);
        }
        keys.keys_.push_back(key);
    }
    std::sort(keys.keys_.begin(), keys.keys_.end());
    keys.keys_.erase(std::unique(keys.keys_.begin(), keys.keys_.end()), keys.keys_.end());
    keys.keys_.shrink_to_fit();
    return keys;
}

AdultKeys AdultKeys::load(const std::filesystem::path& path) {
    // A list read only in part would silently miss hosts: a failed read gives none.
    const auto bytes = readFile(path);
    return bytes ? fromBytes(*bytes) : AdultKeys();
}

const AdultKeys& AdultKeys::builtIn() {
    static const AdultKeys keys = [] {
        auto path = resourcePath("Presets/adult.bin");
        return path ? load(*path) : AdultKeys();
    }();
    return keys;
}

bool AdultKeys::contains(std::uint64_t key) const {
    return std::binary_search(keys_.begin(), keys_.end(), key);
}

// ---- Hosts ---------------------------------------------------------------------

std::size_t AdultList::count() {
    return AdultKeys::builtIn().count();
}

namespace {

std::uint64_t keyOfDigest(const std::array<std::uint8_t, 32>& digest) {
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        key = (key << 8) | digest[i];
    }
    return key;
}

bool hasUpperOrNonASCII(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80;
    });
}

// keys null: the built-in list, loaded only when the hashed test is reached.
bool isAdultHost(std::string_view host, const AdultKeys* keys) {
    std::string lowered;
    if (hasUpperOrNonASCII(host)) {
        lowered = lowercased(host);
        host = lowered;
    }

    // The last labels, front to back; empty labels don't count.
    std::array<std::string_view, examinedLabels> window;
    std::size_t count = 0;
    std::size_t end = host.size();
    while (count < examinedLabels && end > 0) {
        std::size_t dot = host.rfind('.', end - 1);
        std::size_t start = dot == std::string_view::npos ? 0 : dot + 1;
        if (end > start) {
            window[examinedLabels - 1 - count] = host.substr(start, end - start);
            ++count;
        }
        if (dot == std::string_view::npos) {
            break;
        }
        end = dot;
    }
    if (count < 2) {
        return false;
    }
    std::span<const std::string_view> labels(window.data() + (examinedLabels - count), count);

    if (std::find(adultTopLevelDomains.begin(), adultTopLevelDomains.end(), labels.back()) !=
        adultTopLevelDomains.end()) {
        return true;
    }
    if (std::any_of(labels.begin(), labels.end(), isAdultByKeyword)) {
        return true;
    }

    const AdultKeys& list = keys ? *keys : AdultKeys::builtIn();
    if (list.count() == 0) {
        return false;
    }
    // The joined labels with room for the salt in front. Candidates go from
    // the longest to the shortest, so the salt can be written over the
    // labels just before each one: a single buffer serves all of them.
    constexpr std::string_view salt = AdultList::salt;
    std::string buffer(salt);
    std::array<std::size_t, examinedLabels> starts{};
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (i > 0) {
            buffer += '.';
        }
        starts[i] = buffer.size();
        buffer += labels[i];
    }
    for (std::size_t i = 0; i + 1 < labels.size(); ++i) {
        std::size_t saltStart = starts[i] - salt.size();
        buffer.replace(saltStart, salt.size(), salt);
        std::array<std::uint8_t, 32> digest;
        try {
            digest = sha256(std::string_view(buffer).substr(saltStart));
        } catch (const std::exception&) {
            return false; // no digest, no list: the other tests have spoken
        }
        if (list.contains(keyOfDigest(digest))) {
            return true;
        }
    }
    return false;
}

} // namespace

bool AdultList::contains(std::string_view host) {
    return isAdultHost(host, nullptr);
}

bool AdultList::contains(std::string_view host, const AdultKeys& keys) {
    return isAdultHost(host, &keys);
}

std::uint64_t AdultList::hash(std::string_view host) {
    std::string salted;
    salted.reserve(salt.size() + host.size());
    salted.append(salt).append(host);
    return keyOfDigest(sha256(salted));
}

bool AdultList::isAdultQuery(std::string_view search) {
    const auto& adult = sortedAdultWords();
    const auto& exempt = sortedExemptWords();
    const auto& pairs = sortedPhrases();
    // One pass: an exempt word anywhere settles it, so an adult word or
    // phrase only counts once the whole search has been seen.
    bool found = false;
    std::string_view previous;
    WordScanner words(search);
    while (auto word = words.next()) {
        if (holds(exempt, *word)) {
            return false;
        }
        if (!found) {
            found = holds(adult, *word) ||
                    (!previous.empty() &&
                     std::binary_search(pairs.begin(), pairs.end(), WordPair(previous, *word)));
        }
        previous = *word;
    }
    return found;
}

bool AdultList::isAdultSearch(const WebAddress& address) {
    if (!isGoogleHost(address.host)) {
        const auto& hosts = joinedSearchHosts();
        bool examined = std::any_of(hosts.begin(), hosts.end(), [&](std::string_view domain) {
            return isHostWithin(address.host, domain);
        });
        if (!examined) {
            return false;
        }
    }
    return std::any_of(address.searches.begin(), address.searches.end(),
                       [](const std::string& search) { return isAdultQuery(search); });
}

std::span<const std::string_view> AdultList::topLevelDomains() {
    return adultTopLevelDomains;
}
std::span<const std::string_view> AdultList::hostKeywords() {
    return adultHostKeywords;
}
std::span<const std::string_view> AdultList::keywordExemptions() {
    return hostKeywordExemptions;
}
std::span<const std::string_view> AdultList::searchHosts() {
    return joinedSearchHosts();
}
std::span<const std::string_view> AdultList::adultSearchWords() {
    return adultWords;
}
std::span<const std::string_view> AdultList::exemptSearchWords() {
    return exemptWords;
}
std::span<const std::string_view> AdultList::adultPhrases() {
    return phrases;
}

} // namespace halvenmoor
