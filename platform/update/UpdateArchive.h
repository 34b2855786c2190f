#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace halvenmoor {

// The public key test of the update feed: base64 (standard alphabet) of
// exactly 32 bytes, an Ed25519 public key.
bool isValidUpdateKey(const std::string& base64);

// Checks a downloaded archive before a byte of it is unpacked: its length
// must be the feed's, and its Ed25519 signature (base64) must verify with
// the public key (base64). Nothing when it passes, else why not.
std::optional<std::string> verifyArchive(const std::filesystem::path& archive, std::uint64_t length,
                                         const std::string& signature, const std::string& publicKey);

// Unpacks a verified archive (any format libarchive reads) into `destination`,
// a new folder that must not exist yet. Only plain files and folders are
// written, never outside the folder: an entry with an absolute path, "..",
// a link, a device or any other kind refuses the whole archive, and the
// folder is removed again. Set-user and set-group bits are dropped.
std::optional<std::string> unpackArchive(const std::filesystem::path& archive,
                                         const std::filesystem::path& destination);

// Swaps a new tree in for the installed one by renames: the installed tree
// becomes `previous`, the new one takes its place. When the second rename
// fails, the first is undone. Nothing when both worked.
std::optional<std::string> swapInTree(const std::filesystem::path& installed,
                                      const std::filesystem::path& fresh,
                                      const std::filesystem::path& previous);

// Puts the previous tree back after a new one failed to start; the failed
// tree becomes `failed`.
std::optional<std::string> putBackTree(const std::filesystem::path& installed,
                                       const std::filesystem::path& previous,
                                       const std::filesystem::path& failed);

} // namespace halvenmoor
