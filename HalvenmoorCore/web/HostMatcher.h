#pragma once

// The host rules of one block or session, split into blocked hosts and
// exceptions, with the switch for the built-in adult list.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "HalvenmoorCore/web/HostNames.h"

namespace halvenmoor {

struct HostMatcher {
    // Blocked, with every host below them.
    std::vector<std::string> blocks;
    // Open, with every host below them; they win over blocks and the adult list.
    std::vector<std::string> exceptions;
    // Whether the built-in adult-site list also blocks.
    bool adult = false;

    HostMatcher() = default;
    // Hosts are taken as they stand, in rule order: the compiler delivers
    // them normalised and without repeats, preset hosts as their files give
    // them.
    HostMatcher(std::span<const HostRule> rules, bool adult);
    // The same, the hosts moved out of the rules rather than copied.
    HostMatcher(std::vector<HostRule>&& rules, bool adult);

    bool operator==(const HostMatcher&) const = default;

    // Exceptions alone block nothing.
    bool blocksAnything() const { return !blocks.empty() || adult; }

    // Whether a host (any text; it is read with hostForMatching first) is
    // blocked. Text that names no host is never blocked.
    bool shouldBlock(std::string_view host) const;

    // Whether an already normalised host is covered by an exception.
    bool isException(std::string_view normalisedHost) const;
};

} // namespace halvenmoor
