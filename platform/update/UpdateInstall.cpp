#include "platform/update/UpdateInstall.h"

#include <algorithm>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "HalvenmoorCore/support/FileRead.h"
#include "HalvenmoorCore/support/SecureWrite.h"
#include "HalvenmoorCore/support/Uuid.h"
#include "platform/DesktopEntry.h"
#include "platform/install/InstallTree.h"
#include "platform/update/UpdateArchive.h"

namespace halvenmoor {

namespace fs = std::filesystem;

namespace {

constexpr const char* appExecutable = "bin/Halvenmoor";
constexpr const char* desktopEntry = "share/applications/com.halvenmoor.app.desktop";

bool present(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// Written like any file of an install tree: readable by every user, since
// a tree may be installed for all of them.
std::optional<std::string> writeTreeFile(const std::string& text, const fs::path& path) {
    if (const auto failure = writeSecurely(text, path)) {
        return "can't write " + path.string() + ": " + failure->code.message();
    }
    std::error_code error;
    fs::permissions(
        path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
        error);
    return std::nullopt;
}

// The unpacked tree is the app, at the version the feed offered.
std::optional<std::string> checkUnpacked(const fs::path& fresh, const UpdateItem& item) {
    struct stat info {};
    if (::lstat((fresh / appExecutable).c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        (info.st_mode & S_IXUSR) == 0) {
        return std::string("the archive holds no ") + appExecutable;
    }
    const auto version = AppInfo::read(fresh).version;
    if (!version || compareVersions(*version, item.version) != 0) {
        return "the archive holds version " + version.value_or("(none)") + ", not " + item.version;
    }
    return std::nullopt;
}

// The manifest of the unpacked tree: every file and folder in it, and the
// links outside that the installed tree made, which point into the same
// place once the new tree stands there.
std::optional<std::string> writeManifest(const fs::path& fresh,
                                         const std::vector<InstallManifest::Link>& links) {
    InstallManifest manifest;
    std::error_code error;
    for (fs::recursive_directory_iterator it(fresh, error), end; !error && it != end; it.increment(error)) {
        const fs::path relative = it->path().lexically_relative(fresh);
        if (it->is_directory(error)) {
            manifest.directories.push_back(relative);
        } else if (relative != InstallManifest::fileName) {
            manifest.files.push_back(relative);
        }
    }
    if (error) {
        return "can't list the new tree: " + error.message();
    }
    std::sort(manifest.files.begin(), manifest.files.end());
    std::sort(manifest.directories.begin(), manifest.directories.end());
    manifest.files.emplace_back(InstallManifest::fileName);
    manifest.links = links;
    return writeTreeFile(manifest.write(), fresh / InstallManifest::fileName);
}

// The desktop entry names the executable where the tree is installed, not
// where the release was built.
std::optional<std::string> pointDesktopEntry(const fs::path& fresh, const fs::path& root) {
    const fs::path entry = fresh / desktopEntry;
    if (!present(entry)) {
        return std::nullopt;
    }
    const FileRead text = readFile(entry);
    if (!text) {
        return "can't read the new desktop entry";
    }
    std::istringstream lines(*text);
    std::string out;
    std::string group;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.front() == '[') {
            group = line;
        }
        if (group == "[Desktop Entry]" && line.rfind("Exec=", 0) == 0) {
            line = "Exec=" + DesktopEntry::execWord((root / appExecutable).string());
        }
        out += line + "\n";
    }
    return writeTreeFile(out, entry);
}

std::optional<InstallFailure> failWith(InstallFailure failure, const std::string& text, std::string* why) {
    if (why != nullptr) {
        *why = text;
    }
    return failure;
}

// Removes a tree this update unpacked: plain files and folders only, since
// unpacking writes nothing else (remove_all removes a link, never where it
// points).
void removeUnpacked(const fs::path& tree) {
    std::error_code ignored;
    fs::remove_all(tree, ignored);
}

} // namespace

UpdatePlaces UpdatePlaces::of(const fs::path& root) {
    const fs::path parent = root.parent_path();
    return UpdatePlaces{root, parent / ("." + root.filename().string() + ".previous")};
}

fs::path UpdatePlaces::fresh(const std::string& purpose) const {
    return root.parent_path() /
           ("." + root.filename().string() + "." + purpose + "-" + Uuid::random().text());
}

bool canReplaceTree(const fs::path& root) {
    return InstallTree::open(root).has_value() && ::access(root.c_str(), W_OK) == 0 &&
           ::access(root.parent_path().c_str(), W_OK) == 0;
}

bool removePreviousTree(const fs::path& root) {
    const fs::path previous = UpdatePlaces::of(root).previous;
    struct stat info {};
    if (::lstat(previous.c_str(), &info) != 0) {
        return true;
    }
    if (!S_ISDIR(info.st_mode)) {
        return false;
    }
    // Its links are the new tree's now.
    if (const auto tree = InstallTree::openMoved(previous, root)) {
        tree->remove();
    }
    return !present(previous);
}

namespace {

std::optional<InstallFailure> install(const fs::path& archive, const UpdateItem& item,
                                      const std::string& publicKey, const fs::path& root,
                                      const StartNewVersion& start, std::string* why) {
    const auto tree = InstallTree::open(root);
    if (!tree || !canReplaceTree(root)) {
        return failWith(InstallFailure::notReplaceable,
                        root.string() + " is no install tree its user may replace", why);
    }
    // Checked again right before unpacking: the file may have changed since.
    if (const auto wrong = verifyArchive(archive, item.length, item.signature, publicKey)) {
        return failWith(InstallFailure::notVerified, *wrong, why);
    }
    const UpdatePlaces places = UpdatePlaces::of(root);
    // An earlier update's previous tree that can't be removed moves aside.
    if (!removePreviousTree(root) &&
        ::rename(places.previous.c_str(), places.fresh("previous").c_str()) != 0) {
        return failWith(InstallFailure::install, places.previous.string() + " is in the way", why);
    }
    const fs::path fresh = places.fresh("update");
    const fs::path failed = places.fresh("failed");
    if (const auto unpacked = unpackArchive(archive, fresh)) {
        return failWith(InstallFailure::install, *unpacked, why);
    }
    std::optional<std::string> wrong = checkUnpacked(fresh, item);
    if (!wrong) {
        wrong = writeManifest(fresh, tree->manifest().links);
    }
    if (!wrong) {
        wrong = pointDesktopEntry(fresh, root);
    }
    if (!wrong) {
        wrong = swapInTree(root, fresh, places.previous);
    }
    if (wrong) {
        removeUnpacked(fresh);
        return failWith(InstallFailure::install, *wrong, why);
    }
    if (start && start(root / appExecutable)) {
        return std::nullopt;
    }
    if (const auto stuck = putBackTree(root, places.previous, failed)) {
        return failWith(InstallFailure::start, "the new version did not start, and " + *stuck, why);
    }
    removeUnpacked(failed);
    return failWith(InstallFailure::start, "the new version did not start; the previous one is back", why);
}

} // namespace

std::optional<InstallFailure> installUpdate(const fs::path& archive, const UpdateItem& item,
                                            const std::string& publicKey, const fs::path& root,
                                            const StartNewVersion& start, std::string* why) {
    try {
        return install(archive, item, publicKey, root, start, why);
    } catch (const std::exception& error) {
        // The random source behind the new trees' names failed, before anything moved.
        return failWith(InstallFailure::install, error.what(), why);
    }
}

} // namespace halvenmoor
