#pragma once

// Strict SafeSearch: which addresses must be rewritten to a search engine's
// strict form, and which engines can't be made strict and are shut instead.

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "HalvenmoorCore/web/WebAddress.h"

namespace halvenmoor {

// Whether a host is one of Google's search hosts: "google" followed by one
// or two labels of at most 3 characters, with at most one of the prefixes
// "www", "images", "m", "encrypted", "ipv4", "ipv6" in front.
bool isGoogleHost(std::string_view host);

struct SafeSearch {
    class Verdict;

    static constexpr std::string_view bingDomain = "bing.com";
    static constexpr std::string_view yahooSearchHost = "search.yahoo.com";
    static constexpr std::string_view duckDuckGoDomain = "duckduckgo.com";
    static constexpr std::string_view duckDuckGoSafeHost = "safe.duckduckgo.com";

    // The 36 web search engines whose strict mode can't be forced through
    // the address; an address belongs to one when its host is the entry or
    // lies below it.
    static std::span<const std::string_view> unsupportedEngines();

    static Verdict verdict(const WebAddress& address);
    // Reads the text first: too long is unsupported under longAddressLabel,
    // anything but a web address is fine.
    static Verdict check(std::string_view addressText);
};

class SafeSearch::Verdict {
  public:
    enum class Kind { rewrite, unsupported, fine };

    // The complete address to load instead.
    static Verdict rewrite(std::string address) { return Verdict(Kind::rewrite, std::move(address)); }
    // The engine list entry that matched (or the long-address label).
    static Verdict unsupported(std::string host) { return Verdict(Kind::unsupported, std::move(host)); }
    static Verdict fine() { return Verdict(Kind::fine, std::string()); }

    Kind kind() const { return kind_; }
    // The address of a rewrite, the host of an unsupported engine, empty when fine.
    const std::string& payload() const { return payload_; }

    bool operator==(const Verdict&) const = default;
    std::size_t hashValue() const;

  private:
    Verdict(Kind kind, std::string payload) : kind_(kind), payload_(std::move(payload)) {}

    Kind kind_;
    std::string payload_;
};

} // namespace halvenmoor

template <> struct std::hash<halvenmoor::SafeSearch::Verdict> {
    std::size_t operator()(const halvenmoor::SafeSearch::Verdict& verdict) const {
        return verdict.hashValue();
    }
};
