#pragma once

// One website entry as the user typed it, read: a site, a site with a path,
// an ending such as "*.xxx", a search text, whole search words, a piece of a
// web address, or everything. The only reader of typed site text.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HalvenmoorCore/web/WebAddress.h"

namespace halvenmoor {

// Words that make a search about getting away from something; a "word:"
// pattern never matches a search holding one unless it names it itself.
bool isRecoveryWord(std::string_view word);

class SitePattern {
  public:
    // In declaration order; the position is part of the hash.
    enum class Kind { host, path, ending, search, searchWord, url, everything };

    // Reads typed text, or none when it can't be read.
    static std::optional<SitePattern> read(std::string_view text);

    static SitePattern host(std::string host) { return SitePattern(Kind::host, std::move(host)); }
    static SitePattern path(std::string host, std::string prefix) {
        return SitePattern(Kind::path, std::move(host), std::move(prefix));
    }
    static SitePattern ending(std::string label) { return SitePattern(Kind::ending, std::move(label)); }
    static SitePattern search(std::string text) { return SitePattern(Kind::search, std::move(text)); }
    static SitePattern searchWord(std::string text);
    static SitePattern url(std::string text) { return SitePattern(Kind::url, std::move(text)); }
    static SitePattern everything() { return SitePattern(Kind::everything, std::string()); }

    Kind kind() const { return kind_; }
    // The host of host and path, the label of ending, the text of search,
    // searchWord and url; empty for everything.
    const std::string& text() const { return text_; }
    // The path prefix of path ("/" first, never "/" last); empty otherwise.
    const std::string& prefix() const { return prefix_; }

    // The text under which the pattern is stored: "example.org",
    // "example.org/news", "*.xxx", "search:...", "word:...", "url:...", "*".
    std::string canonical() const;

    bool matches(const WebAddress& address) const;

    bool operator==(const SitePattern& other) const {
        return kind_ == other.kind_ && text_ == other.text_ && prefix_ == other.prefix_;
    }
    std::size_t hashValue() const;

  private:
    SitePattern(Kind kind, std::string text, std::string prefix = std::string())
        : kind_(kind), text_(std::move(text)), prefix_(std::move(prefix)) {}

    bool matchesSearchWords(const WebAddress& address) const;

    Kind kind_;
    std::string text_;
    std::string prefix_;
    // The words of a searchWord pattern, split once when it is made; derived
    // from text_, so equality leaves them out.
    std::vector<std::string> words_;
};

} // namespace halvenmoor

template <> struct std::hash<halvenmoor::SitePattern> {
    std::size_t operator()(const halvenmoor::SitePattern& pattern) const { return pattern.hashValue(); }
};
