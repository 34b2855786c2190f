#include "HalvenmoorCore/web/SiteDraft.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "HalvenmoorCore/support/Text.h"
#include "HalvenmoorCore/web/Hashing.h"
#include "HalvenmoorCore/web/SiteEntry.h"

namespace halvenmoor {

namespace {

bool isLineBreak(std::string_view character) {
    return character.starts_with("\n") || character.starts_with("\r") || character.starts_with("\v") ||
           character.starts_with("\f") || character.starts_with("\xC2\x85") ||             // U+0085
           character.starts_with("\xE2\x80\xA8") || character.starts_with("\xE2\x80\xA9"); // U+2028, U+2029
}

// A search text may hold spaces, commas and semicolons, so a box that starts
// with a search prefix (after spaces and tabs) is one entry.
bool startsWithSearchPrefix(std::string_view text) {
    CharacterScanner characters(text);
    std::size_t start = text.size();
    while (auto character = characters.next()) {
        if (!isWhitespace(*character) || isLineBreak(*character)) {
            start = static_cast<std::size_t>(character->data() - text.data());
            break;
        }
    }
    std::string lower = lowercased(text.substr(start, 32));
    for (std::string_view prefix : searchPrefixes) {
        if (std::string_view(lower).starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

} // namespace

SiteMessage SiteDraft::Added::message() const {
    if (bad.empty()) {
        return SiteMessage::added(added, already);
    }
    if (bad.size() == 1) {
        return bad.front().reason;
    }
    return SiteMessage::refused(bad.front().reason, bad.size() - 1);
}

std::size_t SiteDraft::hashValue() const {
    std::size_t seed = hashText(text);
    seed = hashCombine(seed, editing ? hashText(*editing) : 0x5eed);
    seed = hashCombine(seed, message ? message->hashValue() : 0x5eed);
    return hashCombine(seed, isProblem ? 1 : 0);
}

bool SiteDraft::isEmpty() const {
    CharacterScanner characters(text);
    while (auto character = characters.next()) {
        if (!isWhitespace(*character)) {
            return false;
        }
    }
    return true;
}

void SiteDraft::edit(const std::string& pattern) {
    text = pattern;
    editing = pattern;
    message.reset();
    isProblem = false;
}

void SiteDraft::show(std::optional<SiteMessage> newMessage, bool problem) {
    message = std::move(newMessage);
    isProblem = problem;
}

std::vector<std::string> SiteDraft::split(const std::string& text) {
    if (startsWithSearchPrefix(text)) {
        return {text};
    }
    std::vector<std::string> entries;
    std::string current;
    CharacterScanner characters(text);
    while (auto character = characters.next()) {
        if (isWhitespace(*character) || *character == "," || *character == ";") {
            if (!current.empty()) {
                entries.push_back(std::move(current));
                current.clear();
            }
        } else {
            current += *character;
        }
    }
    if (!current.empty()) {
        entries.push_back(std::move(current));
    }
    return entries;
}

SiteDraft::Added SiteDraft::add(const std::vector<std::string>& entries, std::vector<WebsiteRule>& rules,
                                bool exception) {
    Added result;
    // Keys of the rules where they stand: the list gets room for every
    // entry first, so no rule moves while the set points at it.
    rules.reserve(rules.size() + entries.size());
    WebsiteRuleKeys present = websiteRuleKeys(rules.begin(), rules.end());
    for (const auto& entry : entries) {
        SiteEntry read = SiteEntry::read(entry, exception);
        if (const SiteMessage* reason = read.reason()) {
            result.bad.push_back({entry, *reason});
            continue;
        }
        WebsiteRule rule{read.pattern()->canonical(), exception};
        if (!present.contains(WebsiteRuleKey(rule))) {
            rules.push_back(std::move(rule));
            present.insert(WebsiteRuleKey(rules.back()));
            ++result.added;
            if (read.note()) {
                result.notes.push_back(*read.note());
            }
        } else {
            ++result.already;
        }
    }
    return result;
}

bool SiteDraft::commit(std::vector<WebsiteRule>& rules, bool exception) {
    if (isEmpty()) {
        editing.reset();
        text.clear();
        return true;
    }

    if (editing) {
        SiteEntry read = SiteEntry::read(text, exception);
        if (const SiteMessage* reason = read.reason()) {
            message = *reason;
            isProblem = true;
            return false;
        }
        const std::string& edited = *editing;
        std::string canonical = read.pattern()->canonical();
        auto holds = [&](const std::string& pattern) {
            return [&pattern, exception](const WebsiteRule& rule) {
                return rule.isException == exception && rule.pattern == pattern;
            };
        };
        bool duplicate = canonical != edited && std::any_of(rules.begin(), rules.end(), holds(canonical));
        auto found = std::find_if(rules.begin(), rules.end(), holds(edited));
        if (found != rules.end()) {
            if (duplicate) {
                rules.erase(found);
            } else {
                *found = WebsiteRule{canonical, exception};
            }
        } else if (!duplicate) {
            rules.push_back(WebsiteRule{canonical, exception});
        }
        editing.reset();
        text.clear();
        message = read.note();
        isProblem = false;
        return true;
    }

    std::vector<std::string> entries = split(text);
    Added added = add(entries, rules, exception);

    std::string leftover;
    for (const auto& refusal : added.bad) {
        if (!leftover.empty()) {
            leftover += ' ';
        }
        leftover += refusal.entry;
    }
    text = std::move(leftover);

    if (!added.bad.empty()) {
        message = added.message();
        isProblem = true;
    } else if (entries.size() != 1) {
        message = added.message();
        isProblem = false;
    } else {
        if (added.added == 1) {
            message = added.notes.empty() ? std::nullopt : std::optional<SiteMessage>(added.notes.front());
        } else {
            message = SiteMessage::alreadyThere();
        }
        isProblem = false;
    }
    return added.bad.empty();
}

} // namespace halvenmoor
