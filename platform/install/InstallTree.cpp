#include "platform/install/InstallTree.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "HalvenmoorCore/support/FileDescriptor.h"
#include "HalvenmoorCore/support/FileRead.h"
#include "HalvenmoorCore/support/Json.h"

namespace halvenmoor {

namespace fs = std::filesystem;

namespace {

// A plain relative path that stays inside the tree.
bool isInsidePath(const fs::path& path) {
    if (path.empty() || path.is_absolute()) {
        return false;
    }
    for (const auto& part : path) {
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
    }
    return true;
}

bool isUnder(const fs::path& path, const fs::path& root) {
    const auto relative = path.lexically_normal().lexically_relative(root.lexically_normal());
    return path.is_absolute() && isInsidePath(relative);
}

std::string errorText(int error) {
    return std::strerror(error);
}

// A folder of the tree, opened one name at a time without following a link.
FileDescriptor openFolder(const fs::path& root, const fs::path& relative, bool create = false) {
    FileDescriptor folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) {
        return folder;
    }
    for (const auto& part : relative) {
        if (create && ::mkdirat(folder.get(), part.c_str(), 0700) != 0 && errno != EEXIST) {
            return FileDescriptor();
        }
        FileDescriptor next(
            ::openat(folder.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next) {
            return next;
        }
        folder = std::move(next);
    }
    return folder;
}

// The Trash's "Path=" value: the path with every byte outside the
// unreserved set written as %XX.
std::string percentEncoded(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// Claims a name in the Trash: its info file, made with O_EXCL. The name, or
// none when the Trash can't be written.
std::optional<std::string> claimTrashName(const fs::path& trash, const fs::path& original) {
    for (const fs::path& folder : {trash / "files", trash / "info"}) {
        std::error_code error;
        fs::create_directories(folder, error);
        if (error) {
            return std::nullopt;
        }
    }
    const std::string base = original.filename().string();
    for (int n = 1; n < 1000; ++n) {
        const std::string name = n == 1 ? base : base + "." + std::to_string(n);
        const fs::path info = trash / "info" / (name + ".trashinfo");
        FileDescriptor file(::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!file) {
            if (errno == EEXIST) {
                continue;
            }
            return std::nullopt;
        }
        const std::string text =
            "[Trash Info]\nPath=" + percentEncoded(original.string()) + "\nDeletionDate=" + localNow() + "\n";
        if (::write(file.get(), text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
            ::mkdirat(
                FileDescriptor(::open((trash / "files").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)).get(),
                name.c_str(), 0700) != 0) {
            ::unlink(info.c_str());
            continue;
        }
        return name;
    }
    return std::nullopt;
}

} // namespace

std::optional<InstallManifest> InstallManifest::parse(std::string_view text, const fs::path& root) {
    try {
        const Json json = parseJson(text);
        InstallManifest manifest;
        for (const auto& file : json.at("files")) {
            manifest.files.emplace_back(file.get<std::string>());
        }
        for (const auto& folder : json.at("directories")) {
            manifest.directories.emplace_back(folder.get<std::string>());
        }
        for (const auto& link : json.at("links")) {
            manifest.links.push_back(
                Link{link.at("path").get<std::string>(), link.at("target").get<std::string>()});
        }
        const bool inside =
            std::all_of(manifest.files.begin(), manifest.files.end(), isInsidePath) &&
            std::all_of(manifest.directories.begin(), manifest.directories.end(), isInsidePath);
        const bool linksFine =
            std::all_of(manifest.links.begin(), manifest.links.end(), [&root](const Link& l) {
                return l.path.is_absolute() && isInsidePath(l.path.relative_path()) &&
                       isUnder(l.target, root);
            });
        if (!inside || !linksFine) {
            return std::nullopt;
        }
        return manifest;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string InstallManifest::write() const {
    Json json{
        {"format", 1}, {"files", Json::array()}, {"directories", Json::array()}, {"links", Json::array()}};
    for (const auto& file : files) {
        json["files"].push_back(file.string());
    }
    for (const auto& folder : directories) {
        json["directories"].push_back(folder.string());
    }
    for (const auto& link : links) {
        json["links"].push_back(Json{{"path", link.path.string()}, {"target", link.target.string()}});
    }
    return writeJson(json) + "\n";
}

AppInfo AppInfo::read(const fs::path& root) {
    AppInfo info;
    const FileRead bytes = readFile(root / fileName);
    if (!bytes) {
        return info;
    }
    try {
        const Json json = parseJson(*bytes);
        if (const auto found = json.find("version"); found != json.end() && found->is_string()) {
            info.version = found->get<std::string>();
        }
        if (const auto found = json.find("updateFeed"); found != json.end() && found->is_string()) {
            info.updateFeed = found->get<std::string>();
        }
        if (const auto found = json.find("updatePublicKey"); found != json.end() && found->is_string()) {
            info.updatePublicKey = found->get<std::string>();
        }
    } catch (const std::exception&) {
    }
    return info;
}

fs::path InstallTree::rootOf(const fs::path& executable) {
    const auto folder = executable.parent_path();
    return folder.filename() == "bin" ? folder.parent_path() : fs::path();
}

std::optional<InstallTree> InstallTree::open(const fs::path& root) {
    return openMoved(root, root);
}

std::optional<InstallTree> InstallTree::openMoved(const fs::path& root, const fs::path& from) {
    if (root.empty() || !root.is_absolute()) {
        return std::nullopt;
    }
    const FileDescriptor folder = openFolder(root, {});
    if (!folder) {
        return std::nullopt;
    }
    // Read through the opened folder: the manifest itself must be no link.
    FileDescriptor file(::openat(folder.get(), std::string(InstallManifest::fileName).c_str(),
                                 O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file) {
        return std::nullopt;
    }
    std::string text;
    char buffer[65536];
    for (ssize_t n; (n = ::read(file.get(), buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > (16u << 20)) {
            return std::nullopt;
        }
    }
    auto manifest = InstallManifest::parse(text, from);
    if (!manifest) {
        return std::nullopt;
    }
    if (from != root) {
        manifest->links.clear();
    }
    return InstallTree(root, std::move(*manifest));
}

InstallTree::InstallTree(fs::path root, InstallManifest manifest)
    : root_(std::move(root)), manifest_(std::move(manifest)) {}

InstallTree::Outcome InstallTree::remove() const {
    return removeFiles(std::nullopt);
}

InstallTree::Outcome InstallTree::moveToTrash(const fs::path& dataHome) const {
    return removeFiles(dataHome / "Trash");
}

InstallTree::Outcome InstallTree::removeFiles(const std::optional<fs::path>& trash) const {
    Outcome outcome;
    std::optional<std::string> trashName;
    if (trash) {
        trashName = claimTrashName(*trash, root_);
    }
    bool trashed = false;
    // The manifest last: a removal stopped half way can still be finished.
    std::vector<fs::path> files = manifest_.files;
    std::stable_partition(files.begin(), files.end(),
                          [](const fs::path& file) { return file != InstallManifest::fileName; });
    for (const fs::path& file : files) {
        const FileDescriptor folder = openFolder(root_, file.parent_path());
        if (!folder) {
            if (errno != ENOENT) {
                outcome.problems.push_back(file.string() + ": " + errorText(errno));
            }
            continue;
        }
        const std::string name = file.filename().string();
        struct stat info {};
        if (::fstatat(folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            continue; // already gone
        }
        if (S_ISDIR(info.st_mode)) {
            outcome.problems.push_back(file.string() + ": a folder where a file was installed");
            continue;
        }
        if (trashName) {
            const FileDescriptor into = openFolder(*trash / "files" / *trashName, file.parent_path(), true);
            if (into && ::renameat(folder.get(), name.c_str(), into.get(), name.c_str()) == 0) {
                trashed = true;
                continue;
            }
        }
        if (::unlinkat(folder.get(), name.c_str(), 0) != 0 && errno != ENOENT) {
            outcome.problems.push_back(file.string() + ": " + errorText(errno));
        }
    }
    // Folders deepest first; one that still holds something stays.
    std::vector<fs::path> folders = manifest_.directories;
    std::sort(folders.begin(), folders.end(), [](const fs::path& a, const fs::path& b) {
        return std::distance(a.begin(), a.end()) > std::distance(b.begin(), b.end());
    });
    for (const fs::path& relative : folders) {
        const FileDescriptor parent = openFolder(root_, relative.parent_path());
        if (parent) {
            ::unlinkat(parent.get(), relative.filename().c_str(), AT_REMOVEDIR);
        }
    }
    ::rmdir(root_.c_str());
    for (const auto& link : manifest_.links) {
        std::error_code error;
        if (fs::is_symlink(fs::symlink_status(link.path, error)) &&
            fs::read_symlink(link.path, error) == link.target) {
            fs::remove(link.path, error);
        }
    }
    if (trashName && !trashed) {
        // Nothing went into the Trash (another file system): no empty entry.
        std::error_code error;
        fs::remove(*trash / "files" / *trashName, error);
        fs::remove(*trash / "info" / (*trashName + ".trashinfo"), error);
    }
    return outcome;
}

std::size_t InstallTree::filesLeft() const {
    std::size_t left = 0;
    for (const fs::path& file : manifest_.files) {
        const FileDescriptor folder = openFolder(root_, file.parent_path());
        struct stat info {};
        if (folder && ::fstatat(folder.get(), file.filename().c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
            ++left;
        }
    }
    return left;
}

bool InstallTree::anyFileLeft() const {
    return filesLeft() > 0;
}

} // namespace halvenmoor
