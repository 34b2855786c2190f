#pragma once

// Reading host names: the normal form of typed text or a host, the host rule
// made from typed text, and the test by which a rule covers the hosts below
// its host. The HostRule record itself belongs to the model.

#include <optional>
#include <string>
#include <string_view>

#include "HalvenmoorCore/model/HostRule.h"

namespace halvenmoor {

// The ASCII form of an international host name (IDNA, UTS #46,
// non-transitional, lower-case "xn--" labels), or none when the name can't
// be converted. Hyphen placement and DNS length are not checked here: the
// limits on hosts belong to the callers.
std::optional<std::string> asciiHostForm(std::string_view host);

// Brings typed text or a host name to the normal form of HostRule::host, or
// none when it can't name a host: drops any scheme, path, query and port and
// one leading "*.", converts an international name to ASCII, and refuses
// what is left unless it is "localhost" or holds a dot and only a-z, 0-9, "-"
// and ".".
std::optional<std::string> normalizeHost(std::string_view text);

// The host that text names, to be matched against rules by its labels:
// cleaned as normalizeHost cleans it, but keeping characters that browsers
// accept in a host though a rule may not hold them (such as "_"), so that
// such a host is still covered by the rules of the domains above it. None
// when nothing names a host or the text holds white space or a control
// character.
std::optional<std::string> hostForMatching(std::string_view text);

// The rule for typed text, or none when the text doesn't normalise.
std::optional<HostRule> makeHostRule(std::string_view pattern, bool isException);

// True when host equals domain or ends with "." followed by it.
inline bool isHostWithin(std::string_view host, std::string_view domain) {
    if (host.size() == domain.size()) {
        return host == domain;
    }
    return host.size() > domain.size() && host[host.size() - domain.size() - 1] == '.' &&
           host.ends_with(domain);
}

} // namespace halvenmoor
