#pragma once

// The rules that let a block shut the video service as a whole and keep
// chosen channels open: channel keys of page paths, video pages, the
// references that need a look-up, the look-up addresses and the readers of
// their answers. Pure: the browser blocker fetches and caches.

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "HalvenmoorCore/support/JsonTypes.h"
#include "HalvenmoorCore/web/WebAddress.h"

namespace halvenmoor {

struct YouTube {
    // The service's own web domain; its pages are on the main web host below it.
    static constexpr std::string_view mainDomain = "youtube.com";
    static constexpr std::string_view mainWebHost = "www.youtube.com";
    // A separate domain whose path holds a video id.
    static constexpr std::string_view shortLinkDomain = "youtu.be";
    // A separate domain for embedded players.
    static constexpr std::string_view noCookieDomain = "youtube-nocookie.com";

    // The answer about a video page's channel.
    class Channel {
      public:
        enum class Kind { unknown, none, known };

        // Not found yet; a look-up may be pending.
        static Channel unknown() { return Channel(Kind::unknown, {}); }
        // The look-up failed or the page has no channel.
        static Channel none() { return Channel(Kind::none, {}); }
        static Channel known(std::string key) { return Channel(Kind::known, std::move(key)); }

        Kind kind() const { return kind_; }
        // The channel key of a known channel; empty otherwise.
        const std::string& key() const { return key_; }

        bool operator==(const Channel&) const = default;
        std::size_t hashValue() const;

      private:
        Channel(Kind kind, std::string key) : kind_(kind), key_(std::move(key)) {}

        Kind kind_;
        std::string key_;
    };

    // An oEmbed answer; other keys are ignored.
    struct Answer {
        std::optional<std::string> author_url;

        bool operator==(const Answer&) const = default;
    };

    // First path words that are pages of the service, never a channel (38,
    // the empty word among them).
    static const std::set<std::string, std::less<>>& reservedWords();

    // The host (already lower case) is the main domain, the short-link domain
    // or the embed domain, or lies below the first or the last.
    static bool isVideoHost(std::string_view host);

    // The lower-case channel key of a page path: "name" for "/@Name/...",
    // "/c/Name" and "/user/Name", "channel/<id>" for "/channel/<id>", and a
    // first path word that isn't reserved; none otherwise.
    static std::optional<std::string> channelKey(std::string_view path);

    // Exactly 11 bytes of A-Z, a-z, 0-9, "_" and "-".
    static bool isVideoID(std::string_view text);

    // The id (in its typed case) of a video page: a watch page's "v" item,
    // "/shorts/ID", "/live/ID", "/embed/ID", "/v/ID", or a short link.
    static std::optional<std::string> videoID(const WebAddress& address);

    // What to look up to find the channel of a page whose path doesn't name
    // it: "v:<id>" for a video page, "p:<path>" for a custom or channel-id
    // page; none for handle pages, short links without a valid id, and paths
    // that are not a channel.
    static std::optional<std::string> videoRef(const WebAddress& address);

    // The address that answers a reference: the oEmbed endpoint for "v:", the
    // page itself for "p:"; none for a malformed reference.
    static std::optional<std::string> lookupURL(std::string_view ref);

    // Reads the fetched answer of a reference.
    static std::optional<std::string> channel(std::string_view ref, std::string_view answer);
    // The channel key of an oEmbed JSON answer, from its author_url.
    static std::optional<std::string> channelFromOEmbed(std::string_view bytes);
    // The handle of a channel page, from its "vanityChannelUrl".
    static std::optional<std::string> channelFromPage(std::string_view bytes);
};

// {"author_url": "..."}; every key may be missing, a wrong type fails.
Json toJson(const YouTube::Answer& answer, const JsonCodec& codec);
void fromJson(const Json& json, YouTube::Answer& answer, const JsonCodec& codec);

} // namespace halvenmoor

template <> struct std::hash<halvenmoor::YouTube::Channel> {
    std::size_t operator()(const halvenmoor::YouTube::Channel& channel) const { return channel.hashValue(); }
};
