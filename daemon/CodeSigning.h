#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvenmoor {

// Code-signing requirement texts that a privileged daemon and its extensions
// would demand of their peers. Nothing checks them on this platform.
namespace CodeSigning {

// anchor apple generic and certificate leaf[subject.OU] = "T" and
// (identifier "A" or identifier "B"). Quotes and backslashes inside the team
// identifier or an identifier are escaped, so no input can add a clause.
std::string requirement(std::string_view teamID, const std::vector<std::string>& identifiers);
// Admits the app and the agent.
std::string daemonClientRequirement(std::string_view teamID);
// Admits the daemon.
std::string extensionClientRequirement(std::string_view teamID);
// The running executable's signing team. Executables here carry no such
// signature, so there is never one.
std::optional<std::string> ownTeamIdentifier();

} // namespace CodeSigning

} // namespace halvenmoor
