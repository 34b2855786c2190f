#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "HalvenmoorCore/support/FlatSet.h"
#include "HalvenmoorCore/support/Hashing.h"
#include "HalvenmoorCore/support/JsonTypes.h"

namespace halvenmoor {

// One website entry of a block: blocked, or an exception that stays open.
struct WebsiteRule {
    std::string pattern;
    bool isException = false;

    bool operator==(const WebsiteRule&) const = default;
};

// A rule as a key of a hash set, its text left where the rule keeps it: the
// lists of a large block are too long to search once per rule, and too long
// to copy. Lives no longer than the rule it was made from.
struct WebsiteRuleKey {
    std::string_view pattern;
    bool isException = false;

    explicit WebsiteRuleKey(const WebsiteRule& rule) : pattern(rule.pattern), isException(rule.isException) {}

    bool operator==(const WebsiteRuleKey&) const = default;
};

Json toJson(const WebsiteRule& rule, const JsonCodec& codec);
void fromJson(const Json& json, WebsiteRule& rule, const JsonCodec& codec);

} // namespace halvenmoor

// Memberwise, in field order.
template <> struct std::hash<halvenmoor::WebsiteRuleKey> {
    std::size_t operator()(const halvenmoor::WebsiteRuleKey& key) const {
        return halvenmoor::hashCombine(halvenmoor::hashText(key.pattern), std::hash<bool>{}(key.isException));
    }
};

namespace halvenmoor {

using WebsiteRuleKeys = FlatSet<WebsiteRuleKey>;

// The keys of the rules from `first` to `last`, each once.
WebsiteRuleKeys websiteRuleKeys(std::vector<WebsiteRule>::const_iterator first,
                                std::vector<WebsiteRule>::const_iterator last);

} // namespace halvenmoor
