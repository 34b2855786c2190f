#pragma once

#include <string_view>

namespace halvenmoor {

// The identifiers of the system's own executables and of the services a
// privileged daemon would use. Only the five bundle identifiers are used at
// run time (apps that are never closed); the rest are carried for reference.
namespace XPCNames {

inline constexpr std::string_view appBundleID = "com.halvenmoor.app";
inline constexpr std::string_view agentBundleID = "com.halvenmoor.agent";
inline constexpr std::string_view daemonBundleID = "com.halvenmoor.daemon";
inline constexpr std::string_view filterBundleID = "com.halvenmoor.filter";
inline constexpr std::string_view guardBundleID = "com.halvenmoor.guard";
inline constexpr std::string_view daemonMachService = "com.halvenmoor.daemon";
inline constexpr std::string_view filterMachService = "com.halvenmoor.filter.xpc";
inline constexpr std::string_view guardMachService = "com.halvenmoor.guard.xpc";
inline constexpr std::string_view daemonPlistName = "com.halvenmoor.daemon.plist";
inline constexpr std::string_view agentPlistName = "com.halvenmoor.agent.plist";
inline constexpr std::string_view stateDirectory = "/Library/Application Support/Halvenmoor";
inline constexpr std::string_view statePath = "/Library/Application Support/Halvenmoor/state.json";

} // namespace XPCNames

} // namespace halvenmoor
