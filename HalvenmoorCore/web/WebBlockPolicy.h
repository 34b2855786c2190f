#pragma once

// The one place that decides what happens to a browser tab: leave it alone,
// show the block page, load a strict-SafeSearch variant, or first find out
// which video channel the page belongs to. Built from what is enforced now
// (the running session and the switched-on blocks); a value that never
// changes and may be read from any thread.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "HalvenmoorCore/model/Block.h"
#include "HalvenmoorCore/model/RuleSnapshot.h"
#include "HalvenmoorCore/model/Session.h"
#include "HalvenmoorCore/web/HostMatcher.h"
#include "HalvenmoorCore/web/SitePattern.h"
#include "HalvenmoorCore/web/WebAddress.h"
#include "HalvenmoorCore/web/YouTube.h"

// The host of the product's own web site; never blocked.
#ifndef HALVENMOOR_WEBSITE_HOST
#define HALVENMOOR_WEBSITE_HOST "halvenmoor.app"
#endif

namespace halvenmoor {

struct WebBlockPolicy {
    // What the block page names: the blocking entry and the site.
    struct Match {
        std::string blockName;
        std::string host;

        bool operator==(const Match&) const = default;
        std::size_t hashValue() const;
    };

    class Decision {
      public:
        enum class Kind { block, rewrite, checkChannel };

        // Show the block page.
        static Decision block(Match match) { return Decision(std::move(match)); }
        // Load this address instead (strict SafeSearch).
        static Decision rewrite(std::string address) { return Decision(Kind::rewrite, std::move(address)); }
        // Blocked unless the page's channel is allowed: look the reference up
        // and ask again.
        static Decision checkChannel(std::string ref) { return Decision(Kind::checkChannel, std::move(ref)); }

        Kind kind() const;
        // The match of block; null otherwise.
        const Match* match() const { return std::get_if<Match>(&value_); }
        // The address of rewrite or the reference of checkChannel; empty for block.
        const std::string& text() const;

        bool operator==(const Decision&) const = default;
        std::size_t hashValue() const;

      private:
        struct Text {
            Kind kind;
            std::string text;
            bool operator==(const Text&) const = default;
        };
        explicit Decision(Match match) : value_(std::move(match)) {}
        Decision(Kind kind, std::string text) : value_(Text{kind, std::move(text)}) {}

        std::variant<Match, Text> value_;
    };

    // The caller's channel cache: answers at once, starting a look-up when
    // it has none (unknown while it runs, none when it failed).
    using ChannelFunction = std::function<YouTube::Channel(const std::string& ref)>;

    // One session or block.
    struct Entry {
        std::string name;
        HostMatcher hosts;
        std::vector<SitePattern> blocked; // non-host patterns that block
        std::vector<SitePattern> allowed; // non-host patterns that keep open; never everything
        std::set<std::string, std::less<>> allowedChannels;
        bool adult = false; // also turns on the adult-search test

        Entry() = default;
        Entry(std::string name, const RuleSnapshot& rules);
        // The same, the hosts moved out of the rules.
        Entry(std::string name, RuleSnapshot&& rules);

        // Blocks something at all.
        bool blocksAnything() const { return hosts.blocksAnything() || !blocked.empty(); }

        struct Verdict {
            enum class Kind { pass, block, lookUp };
            Kind kind = Kind::pass;
            std::string ref; // for lookUp

            bool operator==(const Verdict&) const = default;
        };

        // What several entries ask about the same address, worked out at
        // most once per decision.
        class Facts;

        // The entry's own verdict on an address. Without a channel function a
        // page that would need a look-up counts as blocked.
        Verdict verdict(const WebAddress& address, const ChannelFunction* channel) const;
        Verdict verdict(Facts& facts, const ChannelFunction* channel) const;

        bool operator==(const Entry&) const = default;

      private:
        // The patterns other than hosts, and the channels their exceptions keep open.
        void readPatterns(const std::vector<PatternRule>& patterns);
        bool blocksHost(Facts& facts) const;
    };

    static constexpr std::string_view longAddressLabel = halvenmoor::longAddressLabel;
    static constexpr std::string_view privateWindowLabel = "Private window";
    static constexpr std::array<std::string_view, 1> alwaysOpen{HALVENMOOR_WEBSITE_HOST};
    // The loopback ports on which the block page is served.
    static constexpr int firstBlockPagePort = 47821;
    static constexpr int lastBlockPagePort = 47830;

    // The session's entry first, then one per switched-on block in list
    // order; only entries that block something.
    std::vector<Entry> entries;
    // The block whose strict SafeSearch applies.
    std::optional<std::string> safeSearchName;

    WebBlockPolicy() = default;
    WebBlockPolicy(const std::optional<Session>& session, const std::vector<Block>& blocks);

    bool operator==(const WebBlockPolicy&) const = default;

    // Nothing to do in the browsers.
    bool isEmpty() const { return entries.empty() && !safeSearchName; }
    // The first entry with the adult filter on.
    std::optional<std::string> adultBlockName() const;

    // What to do with one tab's address; none leaves it alone.
    std::optional<Decision> decide(std::string_view addressText, const ChannelFunction& channel) const;
    // The first entry that blocks the address, without channel look-ups and
    // without SafeSearch.
    std::optional<Match> match(std::string_view addressText) const;

    // Addresses that are never blocked: the block page itself and the
    // product's own site.
    static bool isNeverBlocked(const WebAddress& address);

    // Hosts every address of which (they and every host below them, bar the
    // exceptions) this policy blocks under one entry's name, whatever the
    // rest of the address: a browser can send those to the block page before
    // it asks for the page. Only what the host alone decides is here, and
    // only where the block page would name the host itself; everything else
    // waits for the look at the tab.
    struct HostRedirect {
        std::string blockName;
        std::vector<std::string> hosts;  // lower-case ASCII, each with a dot
        std::vector<std::string> except; // hosts (and those below) left to the look at the tab

        bool operator==(const HostRedirect&) const = default;
    };
    // One per entry that has such hosts, in the order entries decide.
    std::vector<HostRedirect> hostRedirects() const;

  private:
    Match matchFor(const Entry& entry, Entry::Facts& facts) const;
};

class WebBlockPolicy::Entry::Facts {
  public:
    explicit Facts(const WebAddress& address);

    const WebAddress& address() const { return address_; }
    // The host is already in the normal form of host rules, so host rules
    // can be compared with it as it stands.
    bool hostIsNormal() const { return hostIsNormal_; }
    // On the built-in adult list.
    bool isAdultHost();
    // A search for adult content on a search engine.
    bool isAdultSearch();

  private:
    const WebAddress& address_;
    bool hostIsNormal_ = false;
    std::optional<bool> adultHost_;
    std::optional<bool> adultSearch_;
};

} // namespace halvenmoor

template <> struct std::hash<halvenmoor::WebBlockPolicy::Match> {
    std::size_t operator()(const halvenmoor::WebBlockPolicy::Match& match) const { return match.hashValue(); }
};
template <> struct std::hash<halvenmoor::WebBlockPolicy::Decision> {
    std::size_t operator()(const halvenmoor::WebBlockPolicy::Decision& decision) const {
        return decision.hashValue();
    }
};
