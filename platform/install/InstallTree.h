#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvenmoor {

// What `cmake --install` wrote into an install tree, as its manifest
// ("install-manifest.json" at the tree's root) lists it: files and folders
// relative to the tree, and links outside it (their absolute path and the
// path in the tree they point to).
struct InstallManifest {
    static constexpr std::string_view fileName = "install-manifest.json";

    struct Link {
        std::filesystem::path path;
        std::filesystem::path target;
        bool operator==(const Link&) const = default;
    };
    std::vector<std::filesystem::path> files;
    std::vector<std::filesystem::path> directories;
    std::vector<Link> links;

    // Reads a manifest of the tree at `root`. None when the text isn't one:
    // not JSON, a field missing, a file or folder that isn't a plain relative
    // path inside the tree ("..", absolute, empty), a link that isn't
    // absolute or points outside the tree.
    static std::optional<InstallManifest> parse(std::string_view text, const std::filesystem::path& root);
    std::string write() const;

    bool operator==(const InstallManifest&) const = default;
};

// What the app knows of itself from "Info.json" beside its bin/ folder: its
// version, and the address and public key of its update feed (empty when
// the build has none).
struct AppInfo {
    static constexpr std::string_view fileName = "Info.json";

    std::optional<std::string> version;
    std::string updateFeed;
    std::string updatePublicKey;

    static AppInfo read(const std::filesystem::path& root);
};

// An installed copy of the app: a tree with its manifest. Removing it
// touches only what the manifest lists, and never follows a symbolic link:
// every folder is opened without following one, and a listed name that is a
// link is removed as the link itself.
class InstallTree {
  public:
    // The tree an executable lies in: the folder above its bin/ folder.
    static std::filesystem::path rootOf(const std::filesystem::path& executable);
    // The tree at `root` when it has a readable manifest; none otherwise (a
    // build folder, a tree of another kind).
    static std::optional<InstallTree> open(const std::filesystem::path& root);
    // A tree that was moved from `from` to `root`: its manifest's links
    // point into `from` and belong to what stands there now, so the tree is
    // opened without them.
    static std::optional<InstallTree> openMoved(const std::filesystem::path& root,
                                                const std::filesystem::path& from);

    InstallTree(std::filesystem::path root, InstallManifest manifest);

    const std::filesystem::path& root() const { return root_; }
    const InstallManifest& manifest() const { return manifest_; }

    // What a removal left behind: listed entries still there, with why.
    struct Outcome {
        std::vector<std::string> problems;
        bool complete() const { return problems.empty(); }
    };

    // Deletes every listed file, then each listed folder left empty, the
    // tree's root when empty, and each listed link that still points where
    // it did. Anything not listed stays, and so do the folders holding it.
    Outcome remove() const;
    // The same, but moves the files into the freedesktop Trash of
    // `dataHome` (its "Trash" folder), as one trashed folder named after
    // the tree; a file on another file system than the Trash is deleted.
    Outcome moveToTrash(const std::filesystem::path& dataHome) const;

    // Some listed file is still there.
    bool anyFileLeft() const;
    // How many listed files are still there.
    std::size_t filesLeft() const;

  private:
    Outcome removeFiles(const std::optional<std::filesystem::path>& trashFolder) const;

    std::filesystem::path root_;
    InstallManifest manifest_;
};

} // namespace halvenmoor
