#pragma once

// Judges one entry typed, pasted or imported into a site box: accepted as a
// site pattern (perhaps with a note on what was done instead), or refused
// with a reason.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <variant>

#include "HalvenmoorCore/web/SiteMessage.h"
#include "HalvenmoorCore/web/SitePattern.h"

namespace halvenmoor {

// What starts a search rule rather than a site, in lower case: such an entry
// is refused as a site and is one entry even with spaces and commas in it.
inline constexpr std::array<std::string_view, 4> searchPrefixes{"search:", "word:", "search_word:", "url:"};

class SiteEntry {
  public:
    enum class Kind { ok, bad };

    static SiteEntry ok(SitePattern pattern, std::optional<SiteMessage> note = std::nullopt) {
        return SiteEntry(Ok{std::move(pattern), std::move(note)});
    }
    static SiteEntry bad(SiteMessage reason) { return SiteEntry(Bad{std::move(reason)}); }

    // Reads an entry meant as a blocked site (exception false) or as one that
    // stays open (exception true). A pasted link becomes its whole site when
    // blocked; as an exception it keeps its path, and is refused when it has a
    // query, which can't stay open on its own.
    static SiteEntry read(std::string_view text, bool exception);

    // Why a text that can't be read as a site pattern was refused.
    static SiteMessage reason(std::string_view text);

    // The characters an entry like `pattern` may have, when it has more: a
    // host as many as a name can have, any other entry a few thousand.
    static std::optional<std::size_t> passedLength(const SitePattern& pattern);

    Kind kind() const { return std::holds_alternative<Ok>(value_) ? Kind::ok : Kind::bad; }
    // The pattern of an accepted entry; null when refused.
    const SitePattern* pattern() const;
    // The note of an accepted entry; none when refused or without note.
    const std::optional<SiteMessage>& note() const;
    // The reason of a refused entry; null when accepted.
    const SiteMessage* reason() const;

    bool operator==(const SiteEntry&) const = default;
    std::size_t hashValue() const;

  private:
    struct Ok {
        SitePattern pattern;
        std::optional<SiteMessage> note;
        bool operator==(const Ok&) const = default;
    };
    struct Bad {
        SiteMessage reason;
        bool operator==(const Bad&) const = default;
    };

    explicit SiteEntry(Ok ok) : value_(std::move(ok)) {}
    explicit SiteEntry(Bad bad) : value_(std::move(bad)) {}

    std::variant<Ok, Bad> value_;
};

} // namespace halvenmoor

template <> struct std::hash<halvenmoor::SiteEntry> {
    std::size_t operator()(const halvenmoor::SiteEntry& entry) const { return entry.hashValue(); }
};
