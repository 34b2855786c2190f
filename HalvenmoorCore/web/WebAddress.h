#pragma once

// The read form of one browser address, against which every web rule tests
// with plain string comparisons. Nothing else parses a tab's address.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "HalvenmoorCore/web/URLComponents.h"

namespace halvenmoor {

// What the block page names as the site of an address too long to read.
inline constexpr std::string_view longAddressLabel = "Very long address";

struct WebAddress {
    // The address as split, after every "\" became "/"; typed case, port kept.
    URLComponents url;
    // Lower case, ASCII (IDNA) form, no trailing "."; never empty.
    std::string host;
    // Percent-decoded, lower case, "/" first, no empty, "." or ".." segment
    // and no trailing "/" (the root is "/").
    std::string path;
    // The values of the query items named by searchKeys, in query order,
    // "+" read as a space, lower case.
    std::vector<std::string> searches;
    // The whole address (after the "\" replacement), lower case.
    std::string text;
    // text with its percent escapes decoded; empty when an escape is
    // malformed or decodes to something other than UTF-8.
    std::string decodedText;

    bool operator==(const WebAddress&) const = default;

    // Query item names (compared lower-cased) that carry a search text.
    static constexpr std::array<std::string_view, 10> searchKeys{
        "q", "p", "query", "text", "search", "search_query", "wd", "k", "keyword", "keywords"};
    static bool isSearchKey(std::string_view lowerCaseName);

    static constexpr std::size_t maxAddressBytes = 8192;
    static constexpr std::size_t maxHostBytes = 253;
    static constexpr std::size_t maxHostDots = 126;

    class Reading;

    // Never fails: every text is a web address, too long, or something else.
    static Reading read(std::string_view text);
};

class WebAddress::Reading {
  public:
    enum class Kind { web, tooLong, other };

    static Reading web(WebAddress address) { return Reading(std::move(address)); }
    static Reading tooLong() { return Reading(Kind::tooLong); }
    static Reading other() { return Reading(Kind::other); }

    Kind kind() const {
        return std::holds_alternative<WebAddress>(value_) ? Kind::web : std::get<Kind>(value_);
    }
    bool isWeb() const { return std::holds_alternative<WebAddress>(value_); }
    // The address of a web reading; null for the other two.
    const WebAddress* address() const { return std::get_if<WebAddress>(&value_); }

    bool operator==(const Reading&) const = default;

  private:
    explicit Reading(WebAddress address) : value_(std::move(address)) {}
    explicit Reading(Kind kind) : value_(kind) {}

    std::variant<WebAddress, Kind> value_;
};

} // namespace halvenmoor
