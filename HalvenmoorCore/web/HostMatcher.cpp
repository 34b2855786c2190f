#include "HalvenmoorCore/web/HostMatcher.h"

#include "HalvenmoorCore/web/AdultList.h"

namespace halvenmoor {

namespace {

bool coveredBy(std::string_view host, const std::vector<std::string>& domains) {
    for (const std::string& domain : domains) {
        if (isHostWithin(host, domain)) {
            return true;
        }
    }
    return false;
}

} // namespace

HostMatcher::HostMatcher(std::span<const HostRule> rules, bool adult) : adult(adult) {
    for (const HostRule& rule : rules) {
        (rule.isException ? exceptions : blocks).push_back(rule.host);
    }
}

HostMatcher::HostMatcher(std::vector<HostRule>&& rules, bool adult) : adult(adult) {
    for (HostRule& rule : rules) {
        (rule.isException ? exceptions : blocks).push_back(std::move(rule.host));
    }
}

bool HostMatcher::shouldBlock(std::string_view text) const {
    auto host = hostForMatching(text);
    if (!host || isException(*host)) {
        return false;
    }
    if (coveredBy(*host, blocks)) {
        return true;
    }
    return adult && AdultList::contains(*host);
}

bool HostMatcher::isException(std::string_view normalisedHost) const {
    return coveredBy(normalisedHost, exceptions);
}

} // namespace halvenmoor
