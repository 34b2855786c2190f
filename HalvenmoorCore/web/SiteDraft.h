#pragma once

// The model of one site box of the block editor: its text, the rule being
// edited and the message shown under it. Committing turns the text into
// website rules and leaves in the box only what was refused.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "HalvenmoorCore/model/WebsiteRule.h"
#include "HalvenmoorCore/web/SiteMessage.h"

namespace halvenmoor {

struct SiteDraft {
    std::string text;
    // The stored pattern of the rule being edited; none when the box adds.
    std::optional<std::string> editing;
    std::optional<SiteMessage> message;
    // Whether the message reports a failure.
    bool isProblem = false;

    // The outcome of adding many entries.
    struct Added {
        struct Refusal {
            std::string entry; // as it was passed in
            SiteMessage reason;
            bool operator==(const Refusal&) const = default;
        };

        std::size_t added = 0;          // entries that became new rules
        std::size_t already = 0;        // accepted entries whose rule was there already
        std::vector<SiteMessage> notes; // of the added entries, in order
        std::vector<Refusal> bad;       // in order

        // The summary to show: the counts, the one refusal, or the first of
        // several with how many more.
        SiteMessage message() const;

        bool operator==(const Added&) const = default;
    };

    bool operator==(const SiteDraft&) const = default;
    std::size_t hashValue() const;

    // Nothing but whitespace.
    bool isEmpty() const;

    // Starts editing an existing rule's pattern.
    void edit(const std::string& pattern);

    void show(std::optional<SiteMessage> newMessage, bool problem);

    // Adds the text's entries to the rules, or, while editing, replaces the
    // edited rule (removing it when the new text is another rule's already).
    // True when nothing was refused; refused entries stay in the text.
    bool commit(std::vector<WebsiteRule>& rules, bool exception);

    // Appends each accepted entry's rule unless the list holds it already.
    static Added add(const std::vector<std::string>& entries, std::vector<WebsiteRule>& rules,
                     bool exception);

    // The entries of a box's text: the whole text when it starts with a
    // search prefix, else its pieces between whitespace, "," and ";".
    static std::vector<std::string> split(const std::string& text);
};

} // namespace halvenmoor

template <> struct std::hash<halvenmoor::SiteDraft> {
    std::size_t operator()(const halvenmoor::SiteDraft& draft) const { return draft.hashValue(); }
};
