#include "platform/Administrator.h"

#include <array>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace halvenmoor {

std::optional<std::string> systemGroupName(gid_t group) {
    std::vector<char> buffer(4096);
    for (;;) {
        struct group entry {};
        struct group* found = nullptr;
        const int error = ::getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || found == nullptr || found->gr_name == nullptr) {
            return std::nullopt;
        }
        return std::string(found->gr_name);
    }
}

bool isAdministrator(const std::string& user, gid_t group, const GroupName& groupName) {
    std::array<gid_t, 128> groups{};
    int count = static_cast<int>(groups.size());
    if (user.empty() || ::getgrouplist(user.c_str(), group, groups.data(), &count) < 0) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const auto name = groupName(groups[static_cast<std::size_t>(i)]);
        if (name && (*name == "sudo" || *name == "wheel" || *name == "admin")) {
            return true;
        }
    }
    return false;
}

bool isAdministrator() {
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_name == nullptr) {
        return false;
    }
    return isAdministrator(found->pw_name, ::getgid());
}

} // namespace halvenmoor
