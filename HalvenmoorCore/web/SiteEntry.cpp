#include "HalvenmoorCore/web/SiteEntry.h"

#include <array>
#include <cstddef>
#include <optional>

#include "HalvenmoorCore/model/BlocksLimits.h"
#include "HalvenmoorCore/support/Text.h"
#include "HalvenmoorCore/web/Hashing.h"

namespace halvenmoor {

namespace {

// What to type to name one part of a site: the host and the first piece of
// the path, or the host and "/" when the path has none.
std::string firstPart(const SitePattern& pattern) {
    std::string_view prefix = pattern.prefix();
    std::size_t start = prefix.find_first_not_of('/');
    std::string_view piece;
    if (start != std::string_view::npos) {
        std::size_t end = prefix.find('/', start);
        piece = prefix.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    }
    return pattern.text() + "/" + std::string(piece);
}

// Whether the stored text of a pattern reads back as the same pattern. It
// doesn't for a few odd texts (whitespace inside a path, a second "www"
// label), and the rules compiled from the stored text would then differ from
// what was accepted: an exception could open a whole site.
bool storesFaithfully(const SitePattern& pattern) {
    auto again = SitePattern::read(pattern.canonical());
    return again && *again == pattern;
}

} // namespace

std::optional<std::size_t> SiteEntry::passedLength(const SitePattern& pattern) {
    const bool hasHost = pattern.kind() == SitePattern::Kind::host ||
                         pattern.kind() == SitePattern::Kind::path ||
                         pattern.kind() == SitePattern::Kind::ending;
    // Hosts are stored in ASCII: their bytes are their characters.
    if (hasHost && pattern.text().size() > BlocksLimits::maxHostLength) {
        return BlocksLimits::maxHostLength;
    }
    if (characterCount(pattern.canonical(), BlocksLimits::maxEntryLength + 1) >
        BlocksLimits::maxEntryLength) {
        return BlocksLimits::maxEntryLength;
    }
    return std::nullopt;
}

namespace {

SiteEntry accepted(std::string_view text, SitePattern pattern,
                   std::optional<SiteMessage> note = std::nullopt) {
    if (const auto limit = SiteEntry::passedLength(pattern)) {
        return SiteEntry::bad(SiteMessage::tooLong(*limit));
    }
    if (!storesFaithfully(pattern)) {
        return SiteEntry::bad(SiteMessage::notAddress(std::string(text)));
    }
    return SiteEntry::ok(std::move(pattern), std::move(note));
}

} // namespace

SiteEntry SiteEntry::read(std::string_view text, bool exception) {
    std::string_view trimmed = trimmedWhitespace(text);
    auto pattern = SitePattern::read(trimmed);
    if (!pattern) {
        return bad(reason(trimmed));
    }
    if (pattern->kind() == SitePattern::Kind::everything) {
        // An exception can't open the whole web.
        if (exception) {
            return bad(SiteMessage::exceptionIsEverything());
        }
        return ok(std::move(*pattern));
    }
    bool pastedLink =
        trimmed.find("://") != std::string_view::npos || trimmed.find('?') != std::string_view::npos;
    if (pattern->kind() == SitePattern::Kind::path && pastedLink) {
        std::string part = firstPart(*pattern);
        if (!exception) {
            std::string host = pattern->text();
            return accepted(trimmed, SitePattern::host(host), SiteMessage::addedAll(host, std::move(part)));
        }
        if (trimmed.find('?') != std::string_view::npos) {
            return bad(SiteMessage::oneLink(std::move(part)));
        }
    }
    return accepted(trimmed, std::move(*pattern));
}

SiteMessage SiteEntry::reason(std::string_view text) {
    std::string_view trimmed = trimmedWhitespace(text);
    // Quoted back in full, a text this long would be no use to anyone.
    if (characterCount(trimmed, BlocksLimits::maxEntryLength + 1) > BlocksLimits::maxEntryLength) {
        return SiteMessage::tooLong(BlocksLimits::maxEntryLength);
    }
    std::string lower = lowercased(trimmed);
    for (std::string_view prefix : searchPrefixes) {
        if (std::string_view(lower).starts_with(prefix)) {
            return SiteMessage::shortWord();
        }
    }
    if (trimmed.find('*') != std::string_view::npos) {
        return SiteMessage::starPlace();
    }
    bool bareWord = !trimmed.empty();
    for (char c : trimmed) {
        bareWord = bareWord && isASCIILetterOrDigit(c);
    }
    if (bareWord) {
        // ASCII only, so the lower-cased text is the suggestion's stem.
        return SiteMessage::incomplete(std::string(trimmed), lower + ".com");
    }
    return SiteMessage::notAddress(std::string(trimmed));
}

const SitePattern* SiteEntry::pattern() const {
    const Ok* accepted = std::get_if<Ok>(&value_);
    return accepted ? &accepted->pattern : nullptr;
}

const std::optional<SiteMessage>& SiteEntry::note() const {
    static const std::optional<SiteMessage> none;
    const Ok* accepted = std::get_if<Ok>(&value_);
    return accepted ? accepted->note : none;
}

const SiteMessage* SiteEntry::reason() const {
    const Bad* refused = std::get_if<Bad>(&value_);
    return refused ? &refused->reason : nullptr;
}

std::size_t SiteEntry::hashValue() const {
    if (const Ok* accepted = std::get_if<Ok>(&value_)) {
        std::size_t seed = hashCombine(0, accepted->pattern.hashValue());
        return hashCombine(seed, accepted->note ? accepted->note->hashValue() : 0x5eed);
    }
    return hashCombine(1, std::get<Bad>(value_).reason.hashValue());
}

} // namespace halvenmoor
