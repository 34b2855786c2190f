#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/update/UpdateFeed.h"

namespace halvenmoor {

// Why an update was not installed. Every one leaves the installed tree as
// it was.
enum class InstallFailure {
    notVerified,    // the archive's length or signature is not the feed's
    notReplaceable, // the running copy is no install tree its user may replace
    install,        // unpacking or putting the new tree in place failed
    start,          // the new version did not start; the previous one is back
};

// The places of an update beside an install tree `<parent>/<name>`: the new
// tree is unpacked into "<parent>/.<name>.update-<id>" and swapped in by
// renames; the installed one waits as "<parent>/.<name>.previous" until the
// new version has started.
struct UpdatePlaces {
    std::filesystem::path root;
    std::filesystem::path previous;

    static UpdatePlaces of(const std::filesystem::path& root);
    // A new name for the tree being unpacked, or for a tree that failed.
    std::filesystem::path fresh(const std::string& purpose) const;
};

// Whether the tree at `root` is one that updating may replace: an install
// tree with its manifest, in a folder its user may write.
bool canReplaceTree(const std::filesystem::path& root);

// Starts the new version's executable and answers whether it started (it
// said so within the time allowed); it then runs on by itself.
using StartNewVersion = std::function<bool(const std::filesystem::path& executable)>;

// Installs a downloaded update over the install tree at `root`: checks the
// archive again (length and Ed25519 signature with `publicKey`) before a
// byte is unpacked, unpacks it beside the tree, checks that it holds the
// app at the item's version, writes its manifest (its own files and the
// installed tree's links outside it) and points its desktop entry at the
// tree's place, then swaps it in by renames. The installed tree is kept as
// the previous one; when the new version doesn't start it is put back and
// the new tree removed. Blocks: never called on the GUI thread. Nothing
// when the new version runs; else why not, with `why` telling more.
std::optional<InstallFailure> installUpdate(const std::filesystem::path& archive, const UpdateItem& item,
                                            const std::string& publicKey, const std::filesystem::path& root,
                                            const StartNewVersion& start, std::string* why = nullptr);

// Removes the previous tree an update left beside the tree at `root`,
// through its manifest (its links outside belong to the new tree now);
// nothing when there is none. True when none is left.
bool removePreviousTree(const std::filesystem::path& root);

} // namespace halvenmoor
