#include "HalvenmoorCore/web/WebBlockPolicy.h"

#include <algorithm>

#include "HalvenmoorCore/web/AdultList.h"
#include "HalvenmoorCore/web/Hashing.h"
#include "HalvenmoorCore/web/HostNames.h"
#include "HalvenmoorCore/web/RuleCompiler.h"
#include "HalvenmoorCore/web/SafeSearch.h"

namespace halvenmoor {

std::size_t WebBlockPolicy::Match::hashValue() const {
    return hashCombine(hashText(blockName), hashText(host));
}

WebBlockPolicy::Decision::Kind WebBlockPolicy::Decision::kind() const {
    if (const Text* text = std::get_if<Text>(&value_)) {
        return text->kind;
    }
    return Kind::block;
}

const std::string& WebBlockPolicy::Decision::text() const {
    static const std::string empty;
    const Text* text = std::get_if<Text>(&value_);
    return text ? text->text : empty;
}

std::size_t WebBlockPolicy::Decision::hashValue() const {
    if (const Match* blocked = match()) {
        return hashCombine(static_cast<std::size_t>(Kind::block), blocked->hashValue());
    }
    const Text& text = std::get<Text>(value_);
    return hashCombine(static_cast<std::size_t>(text.kind), hashText(text.text));
}

WebBlockPolicy::Entry::Entry(std::string entryName, const RuleSnapshot& rules)
    : name(std::move(entryName)), hosts(rules.hostRules, rules.adult), adult(rules.adult) {
    readPatterns(rules.patterns);
}

WebBlockPolicy::Entry::Entry(std::string entryName, RuleSnapshot&& rules)
    : name(std::move(entryName)), hosts(std::move(rules.hostRules), rules.adult), adult(rules.adult) {
    readPatterns(rules.patterns);
}

void WebBlockPolicy::Entry::readPatterns(const std::vector<PatternRule>& patterns) {
    for (const auto& rule : patterns) {
        auto pattern = SitePattern::read(rule.pattern);
        if (!pattern) {
            continue;
        }
        if (!rule.isException) {
            blocked.push_back(std::move(*pattern));
        } else if (pattern->kind() != SitePattern::Kind::everything) {
            // An exception can't open the whole web.
            allowed.push_back(std::move(*pattern));
        }
    }
    for (const auto& pattern : allowed) {
        if (pattern.kind() == SitePattern::Kind::path && YouTube::isVideoHost(pattern.text()) &&
            pattern.text() != YouTube::shortLinkDomain) {
            if (auto key = YouTube::channelKey(pattern.prefix())) {
                allowedChannels.insert(std::move(*key));
            }
        }
    }
}

namespace {

// Lower-case ASCII letters, digits, "-" and ".", with a dot or exactly
// "localhost": what host normalisation leaves unchanged once the trailing
// dots are gone, which reading an address has done.
bool isNormalHost(std::string_view host) {
    bool dot = false;
    for (char c : host) {
        if (c == '.') {
            dot = true;
        } else if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) {
            return false;
        }
    }
    return !host.empty() && host.back() != '.' && (dot || host == "localhost");
}

} // namespace

WebBlockPolicy::Entry::Facts::Facts(const WebAddress& address)
    : address_(address), hostIsNormal_(isNormalHost(address.host)) {}

bool WebBlockPolicy::Entry::Facts::isAdultHost() {
    if (!adultHost_) {
        adultHost_ = AdultList::contains(address_.host);
    }
    return *adultHost_;
}

bool WebBlockPolicy::Entry::Facts::isAdultSearch() {
    if (!adultSearch_) {
        adultSearch_ = AdultList::isAdultSearch(address_);
    }
    return *adultSearch_;
}

bool WebBlockPolicy::Entry::blocksHost(Facts& facts) const {
    const std::string& host = facts.address().host;
    if (!facts.hostIsNormal()) {
        return hosts.shouldBlock(host);
    }
    // The matcher's own test, without normalising the host again and with
    // the adult list asked at most once for all entries. The exceptions
    // were tested first by the caller.
    for (const auto& blocked : hosts.blocks) {
        if (isHostWithin(host, blocked)) {
            return true;
        }
    }
    return hosts.adult && facts.isAdultHost();
}

WebBlockPolicy::Entry::Verdict WebBlockPolicy::Entry::verdict(const WebAddress& address,
                                                              const ChannelFunction* channel) const {
    Facts facts(address);
    return verdict(facts, channel);
}

WebBlockPolicy::Entry::Verdict WebBlockPolicy::Entry::verdict(Facts& facts,
                                                              const ChannelFunction* channel) const {
    using Kind = Verdict::Kind;
    const WebAddress& address = facts.address();
    if (hosts.isException(address.host)) {
        return {Kind::pass, {}};
    }
    for (const auto& pattern : allowed) {
        if (pattern.matches(address)) {
            return {Kind::pass, {}};
        }
    }

    // A video page of an entry with allowed channels is open when its path
    // names one; otherwise its channel may need a look-up.
    bool mayLookUp = !allowedChannels.empty() && YouTube::isVideoHost(address.host);
    if (mayLookUp && address.host != YouTube::shortLinkDomain) {
        auto key = YouTube::channelKey(address.path);
        if (key && allowedChannels.contains(*key)) {
            return {Kind::pass, {}};
        }
    }

    bool blocks = blocksHost(facts) || (adult && facts.isAdultSearch());
    if (!blocks) {
        for (const auto& pattern : blocked) {
            if (pattern.matches(address)) {
                blocks = true;
                break;
            }
        }
    }
    if (!blocks) {
        return {Kind::pass, {}};
    }
    std::optional<std::string> ref = mayLookUp ? YouTube::videoRef(address) : std::nullopt;
    if (!ref || channel == nullptr || !*channel) {
        return {Kind::block, {}};
    }

    YouTube::Channel answer = (*channel)(*ref);
    switch (answer.kind()) {
    case YouTube::Channel::Kind::unknown:
        return {Kind::lookUp, std::move(*ref)};
    case YouTube::Channel::Kind::none:
        return {Kind::block, {}};
    case YouTube::Channel::Kind::known:
        return {allowedChannels.contains(answer.key()) ? Kind::pass : Kind::block, {}};
    }
    return {Kind::block, {}};
}

WebBlockPolicy::WebBlockPolicy(const std::optional<Session>& session, const std::vector<Block>& blocks) {
    if (session) {
        entries.emplace_back(session->blockName, session->rules);
        if (session->rules.safeSearch) {
            safeSearchName = session->blockName;
        }
    }
    for (const auto& block : blocks) {
        if (!block.isEnabled) {
            continue;
        }
        RuleSnapshot rules = RuleCompiler::compile(block, Tier::gentle);
        if (!safeSearchName && rules.safeSearch) {
            safeSearchName = block.name;
        }
        entries.emplace_back(block.name, std::move(rules));
    }
    std::erase_if(entries, [](const Entry& entry) { return !entry.blocksAnything(); });
}

std::optional<std::string> WebBlockPolicy::adultBlockName() const {
    for (const auto& entry : entries) {
        if (entry.adult) {
            return entry.name;
        }
    }
    return std::nullopt;
}

bool WebBlockPolicy::isNeverBlocked(const WebAddress& address) {
    if (address.host == "127.0.0.1" || address.host == "localhost") {
        auto port = address.url.port();
        if (port && *port >= firstBlockPagePort && *port <= lastBlockPagePort) {
            return true;
        }
    }
    for (std::string_view host : alwaysOpen) {
        if (isHostWithin(address.host, host)) {
            return true;
        }
    }
    return false;
}

WebBlockPolicy::Match WebBlockPolicy::matchFor(const Entry& entry, Entry::Facts& facts) const {
    // Whatever rule matched, an adult site is named only by the label.
    bool adultSite = facts.isAdultHost() || facts.isAdultSearch();
    return Match{entry.name, adultSite ? std::string(AdultList::label) : facts.address().host};
}

std::optional<WebBlockPolicy::Decision> WebBlockPolicy::decide(std::string_view addressText,
                                                               const ChannelFunction& channel) const {
    WebAddress::Reading reading = WebAddress::read(addressText);
    const WebAddress* address = reading.address();
    if (address == nullptr) {
        if (reading.kind() != WebAddress::Reading::Kind::tooLong) {
            return std::nullopt;
        }
        if (!entries.empty()) {
            return Decision::block(Match{entries.front().name, std::string(longAddressLabel)});
        }
        if (safeSearchName) {
            return Decision::block(Match{*safeSearchName, std::string(longAddressLabel)});
        }
        return std::nullopt;
    }
    if (isNeverBlocked(*address)) {
        return std::nullopt;
    }

    Entry::Facts facts(*address);
    std::optional<std::string> pending;
    for (const auto& entry : entries) {
        Entry::Verdict verdict = entry.verdict(facts, &channel);
        switch (verdict.kind) {
        case Entry::Verdict::Kind::pass:
            break;
        case Entry::Verdict::Kind::lookUp:
            pending = std::move(verdict.ref);
            break;
        case Entry::Verdict::Kind::block:
            return Decision::block(matchFor(entry, facts));
        }
    }
    if (pending) {
        // A search waiting for a channel answer is not rewritten meanwhile.
        return Decision::checkChannel(std::move(*pending));
    }
    if (safeSearchName) {
        SafeSearch::Verdict verdict = SafeSearch::verdict(*address);
        switch (verdict.kind()) {
        case SafeSearch::Verdict::Kind::rewrite:
            return Decision::rewrite(verdict.payload());
        case SafeSearch::Verdict::Kind::unsupported:
            return Decision::block(Match{*safeSearchName, verdict.payload()});
        case SafeSearch::Verdict::Kind::fine:
            break;
        }
    }
    return std::nullopt;
}

namespace {

// One of the two hosts is the other or below it.
bool related(std::string_view a, std::string_view b) {
    return isHostWithin(a, b) || isHostWithin(b, a);
}

// Whether a pattern could match some address on the host or below it. Only
// host-bound patterns are known not to; the others (searches, pieces of an
// address, everything) could match anywhere.
bool mayMatchUnder(const SitePattern& pattern, std::string_view host) {
    switch (pattern.kind()) {
    case SitePattern::Kind::host:
    case SitePattern::Kind::path:
        return related(host, pattern.text());
    case SitePattern::Kind::ending:
        return isHostWithin(host, pattern.text());
    case SitePattern::Kind::search:
    case SitePattern::Kind::searchWord:
    case SitePattern::Kind::url:
    case SitePattern::Kind::everything:
        return true;
    }
    return true;
}

} // namespace

std::vector<WebBlockPolicy::HostRedirect> WebBlockPolicy::hostRedirects() const {
    std::vector<HostRedirect> redirects;
    // The block page and the product's site stay open; the loopback host
    // carries the block page itself.
    std::vector<std::string> alwaysExcept{"localhost", "127.0.0.1"};
    for (std::string_view host : alwaysOpen) {
        alwaysExcept.emplace_back(host);
    }
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const Entry& entry = entries[index];
        // An entry that keeps open what some pattern other than a site's
        // names could open anything: left to the tab look as a whole.
        const bool openAnywhere = std::ranges::any_of(entry.allowed, [](const SitePattern& pattern) {
            return pattern.kind() != SitePattern::Kind::host && pattern.kind() != SitePattern::Kind::path;
        });
        if (openAnywhere) {
            continue;
        }
        HostRedirect redirect{entry.name, {}, alwaysExcept};
        // The exceptions a browser can't be given, picked out once rather
        // than once per blocked host: a block can hold tens of thousands.
        std::vector<std::string_view> unusual;
        for (const auto& open : entry.hosts.exceptions) {
            if (!isNormalHost(open)) {
                unusual.push_back(open);
            }
        }
        for (const auto& host : entry.hosts.blocks) {
            const bool keep =
                isNormalHost(host) && host != "localhost" &&
                // Some page under it may be kept open by its entry...
                std::ranges::none_of(
                    entry.allowed,
                    [&](const SitePattern& pattern) { return mayMatchUnder(pattern, host); }) &&
                !(!entry.allowedChannels.empty() &&
                  (related(host, YouTube::mainDomain) || related(host, YouTube::shortLinkDomain) ||
                   related(host, YouTube::noCookieDomain))) &&
                // ...or blocked by an earlier entry under another name...
                std::ranges::none_of(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(index),
                                     [&](const Entry& earlier) {
                                         return std::ranges::any_of(
                                             earlier.blocked,
                                             [&](const SitePattern& p) { return mayMatchUnder(p, host); });
                                     }) &&
                // ...or by an exception a browser can't be given...
                std::ranges::none_of(unusual, [&](std::string_view open) { return related(host, open); }) &&
                // ...or named only by the label.
                !AdultList::contains(host);
            if (keep) {
                redirect.hosts.push_back(host);
            }
        }
        if (redirect.hosts.empty()) {
            continue;
        }
        for (const auto& host : entry.hosts.exceptions) {
            if (isNormalHost(host)) {
                redirect.except.push_back(host);
            }
        }
        redirects.push_back(std::move(redirect));
    }
    return redirects;
}

std::optional<WebBlockPolicy::Match> WebBlockPolicy::match(std::string_view addressText) const {
    WebAddress::Reading reading = WebAddress::read(addressText);
    const WebAddress* address = reading.address();
    if (address == nullptr) {
        if (reading.kind() == WebAddress::Reading::Kind::tooLong && !entries.empty()) {
            return Match{entries.front().name, std::string(longAddressLabel)};
        }
        return std::nullopt;
    }
    if (isNeverBlocked(*address)) {
        return std::nullopt;
    }
    Entry::Facts facts(*address);
    for (const auto& entry : entries) {
        if (entry.verdict(facts, nullptr).kind == Entry::Verdict::Kind::block) {
            return matchFor(entry, facts);
        }
    }
    return std::nullopt;
}

} // namespace halvenmoor
