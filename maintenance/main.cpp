// halvenmoor-remove-system: started by pkexec, as root and without
// arguments, when the app uninstalls a copy installed for every user. It
// stops nothing and reads nothing from its caller: it removes the
// administrator's keep agent and what the manifest of the machine-wide tree
// lists, both at fixed places. Exit status 0 once none of the tree's files
// is left, 1 otherwise, 2 when called with arguments.

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/install/InstallTree.h"

#ifndef HALVENMOOR_SYSTEM_TREE
#error "The machine-wide tree's place is a build setting."
#endif

namespace fs = std::filesystem;

namespace {

// Owned by root: a tree someone else could have written is not removed as root.
bool rootOwned(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && info.st_uid == 0;
}

} // namespace

int main(int argc, char**) {
    if (argc != 1) {
        return 2;
    }
    const char* keepAgent = "/etc/systemd/user/com.halvenmoor.keep.service";
    struct stat info {};
    if (::lstat(keepAgent, &info) == 0 && !S_ISDIR(info.st_mode)) {
        ::unlink(keepAgent);
    }
    const fs::path root = HALVENMOOR_SYSTEM_TREE;
    std::error_code error;
    if (!fs::exists(fs::symlink_status(root, error))) {
        return 0;
    }
    if (!rootOwned(root) || !rootOwned(root / halvenmoor::InstallManifest::fileName)) {
        return 1;
    }
    const auto tree = halvenmoor::InstallTree::open(root);
    if (!tree) {
        return 1;
    }
    tree->remove();
    return tree->anyFileLeft() ? 1 : 0;
}
