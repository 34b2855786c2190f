#pragma once

#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>

namespace halvenmoor {

// The name of a group, or none when the system knows no such group.
using GroupName = std::function<std::optional<std::string>(gid_t)>;
std::optional<std::string> systemGroupName(gid_t group);

// Whether the user may administer this computer: a member of "sudo",
// "wheel" or "admin", judged from the groups getgrouplist gives for the
// login name and the primary group, with room for 128 groups. Any failure
// (more groups than that included) means no.
bool isAdministrator(const std::string& user, gid_t group, const GroupName& groupName = systemGroupName);

// The same for this process's user (its login name and group id).
bool isAdministrator();

} // namespace halvenmoor
