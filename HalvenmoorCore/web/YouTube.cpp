#include "HalvenmoorCore/web/YouTube.h"

#include <vector>

#include "HalvenmoorCore/support/Json.h"
#include "HalvenmoorCore/support/Text.h"
#include "HalvenmoorCore/web/Hashing.h"
#include "HalvenmoorCore/web/URLComponents.h"

namespace halvenmoor {

namespace {

constexpr std::size_t videoIDLength = 11;
constexpr std::size_t maxChannelPathBytes = 100;
constexpr std::size_t pageScanBytes = 200;
constexpr std::string_view vanityMarker = "\"vanityChannelUrl\":";

bool isVideoIDCharacter(char c) {
    return isASCIILetterOrDigit(c) || c == '_' || c == '-';
}

bool isChannelPathCharacter(char c) {
    return isVideoIDCharacter(c) || c == '.' || c == '/';
}

bool isChannelPath(std::string_view text) {
    for (char c : text) {
        if (!isChannelPathCharacter(c)) {
            return false;
        }
    }
    return true;
}

// The pieces of a path between "/", empty pieces dropped.
std::vector<std::string_view> pathPieces(std::string_view path) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        std::size_t end = slash == std::string_view::npos ? path.size() : slash;
        if (end > start) {
            pieces.push_back(path.substr(start, end - start));
        }
        if (slash == std::string_view::npos) {
            break;
        }
        start = slash + 1;
    }
    return pieces;
}

bool within(std::string_view host, std::string_view domain) {
    return host == domain || (host.size() > domain.size() && host.ends_with(domain) &&
                              host[host.size() - domain.size() - 1] == '.');
}

// The channel key of an address found in an answer, when it is on the service.
std::optional<URLComponents> videoHostAddress(std::string_view text) {
    auto components = URLComponents::parse(text);
    if (!components) {
        return std::nullopt;
    }
    auto host = components->host();
    if (!host || !YouTube::isVideoHost(lowercased(*host))) {
        return std::nullopt;
    }
    return components;
}

} // namespace

std::size_t YouTube::Channel::hashValue() const {
    return hashCombine(static_cast<std::size_t>(kind_), hashText(key_));
}

const std::set<std::string, std::less<>>& YouTube::reservedWords() {
    static const std::set<std::string, std::less<>> words{"watch",
                                                          "shorts",
                                                          "results",
                                                          "feed",
                                                          "playlist",
                                                          "embed",
                                                          "live",
                                                          "hashtag",
                                                          "gaming",
                                                          "premium",
                                                          "account",
                                                          "signin",
                                                          "logout",
                                                          "redirect",
                                                          "kids",
                                                          "music",
                                                          "tv",
                                                          "about",
                                                          "t",
                                                          "s",
                                                          "post",
                                                          "source",
                                                          "attribution_link",
                                                          "youtubei",
                                                          "api",
                                                          "sw.js",
                                                          "iframe_api",
                                                          "watch_videos",
                                                          "clip",
                                                          "podcasts",
                                                          "channel_switcher",
                                                          "upload",
                                                          "studio",
                                                          "trending",
                                                          "subscriptions",
                                                          "history",
                                                          "library",
                                                          ""};
    return words;
}

bool YouTube::isVideoHost(std::string_view host) {
    return within(host, mainDomain) || host == shortLinkDomain || within(host, noCookieDomain);
}

std::optional<std::string> YouTube::channelKey(std::string_view path) {
    std::string lower = lowercased(path);
    auto pieces = pathPieces(lower);
    if (pieces.empty()) {
        return std::nullopt;
    }
    std::string_view word = pieces[0];
    if (word == "c" || word == "user") {
        if (pieces.size() < 2) {
            return std::nullopt;
        }
        return std::string(pieces[1]);
    }
    if (word == "channel") {
        if (pieces.size() < 2) {
            return std::nullopt;
        }
        return "channel/" + std::string(pieces[1]);
    }
    if (word.starts_with('@')) {
        if (word.size() <= 1) {
            return std::nullopt;
        }
        return std::string(word.substr(1));
    }
    if (reservedWords().contains(word)) {
        return std::nullopt;
    }
    return std::string(word);
}

bool YouTube::isVideoID(std::string_view text) {
    if (text.size() != videoIDLength) {
        return false;
    }
    for (char c : text) {
        if (!isVideoIDCharacter(c)) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> YouTube::videoID(const WebAddress& address) {
    if (!isVideoHost(address.host)) {
        return std::nullopt;
    }
    std::string path = address.url.path();
    auto pieces = pathPieces(path);
    if (pieces.empty()) {
        return std::nullopt;
    }
    std::optional<std::string> candidate;
    if (address.host == shortLinkDomain) {
        candidate = std::string(pieces[0]);
    } else {
        std::string first = lowercased(pieces[0]);
        if (first == "watch") {
            for (const auto& item : address.url.queryItems()) {
                if (item.name == "v") {
                    candidate = item.value;
                    break;
                }
            }
        } else if (pieces.size() >= 2 &&
                   (first == "shorts" || first == "live" || first == "embed" || first == "v")) {
            candidate = std::string(pieces[1]);
        }
    }
    if (!candidate || !isVideoID(*candidate)) {
        return std::nullopt;
    }
    return candidate;
}

std::optional<std::string> YouTube::videoRef(const WebAddress& address) {
    if (auto id = videoID(address)) {
        return "v:" + *id;
    }
    if (address.host == shortLinkDomain) {
        return std::nullopt;
    }
    std::string path = address.url.path();
    auto pieces = pathPieces(path);
    if (pieces.empty()) {
        return std::nullopt;
    }
    // A handle names the channel already; the caller has compared its key.
    if (pieces[0].starts_with('@')) {
        return std::nullopt;
    }
    if (!channelKey(address.path)) {
        return std::nullopt;
    }
    std::string first = lowercased(pieces[0]);
    std::string joined(pieces[0]);
    if ((first == "c" || first == "user" || first == "channel") && pieces.size() >= 2) {
        joined += '/';
        joined += pieces[1];
    }
    if (joined.size() > maxChannelPathBytes || !isChannelPath(joined)) {
        return std::nullopt;
    }
    return "p:" + joined;
}

std::optional<std::string> YouTube::lookupURL(std::string_view ref) {
    if (ref.starts_with("v:")) {
        std::string_view id = ref.substr(2);
        if (!isVideoID(id)) {
            return std::nullopt;
        }
        return "https://" + std::string(mainWebHost) + "/oembed?format=json&url=https%3A%2F%2F" +
               std::string(mainWebHost) + "%2Fwatch%3Fv%3D" + std::string(id);
    }
    if (ref.starts_with("p:")) {
        std::string_view rest = ref.substr(2);
        if (rest.empty() || rest.find("..") != std::string_view::npos || !isChannelPath(rest)) {
            return std::nullopt;
        }
        return "https://" + std::string(mainWebHost) + "/" + std::string(rest);
    }
    return std::nullopt;
}

std::optional<std::string> YouTube::channel(std::string_view ref, std::string_view answer) {
    if (ref.starts_with("v:")) {
        return channelFromOEmbed(answer);
    }
    return channelFromPage(answer);
}

std::optional<std::string> YouTube::channelFromOEmbed(std::string_view bytes) {
    Answer answer;
    try {
        fromJson(parseJson(bytes), answer, JsonCodec{});
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!answer.author_url) {
        return std::nullopt;
    }
    auto components = videoHostAddress(*answer.author_url);
    if (!components) {
        return std::nullopt;
    }
    return channelKey(components->path());
}

std::optional<std::string> YouTube::channelFromPage(std::string_view bytes) {
    std::size_t marker = bytes.find(vanityMarker);
    if (marker == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view window = bytes.substr(marker + vanityMarker.size(), pageScanBytes);
    if (window.empty() || window.front() != '"') {
        return std::nullopt;
    }
    std::size_t close = window.find('"', 1);
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    std::string value = repairedUTF8(window.substr(1, close - 1));
    auto components = videoHostAddress(value);
    if (!components) {
        return std::nullopt;
    }
    std::string path = components->path();
    if (!path.starts_with("/@")) {
        return std::nullopt;
    }
    return channelKey(path);
}

Json toJson(const YouTube::Answer& answer, const JsonCodec& codec) {
    return JsonObjectWriter(codec).putIfPresent("author_url", answer.author_url).done();
}

void fromJson(const Json& json, YouTube::Answer& answer, const JsonCodec& codec) {
    JsonObjectReader reader(json, codec, "oEmbed answer");
    answer.author_url = reader.optional<std::string>("author_url");
}

} // namespace halvenmoor
