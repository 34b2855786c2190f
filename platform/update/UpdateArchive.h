#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace halvenmoor {

// The public key test of the update feed: base64 (standard alphabet) of
// exactly 32 bytes, an Ed25519 public key.
bool isValidUpdateKey(const std::string& base64);

// The most bytes an update archive may have, a build setting: a feed item
// whose enclosure is longer is never offered or fetched.
std::uint64_t updateArchiveCeiling();

// How far an archive may unpack: `unpackFactor` times its own size, and
// never beyond `unpackedCeiling()`. Each entry counts at least a tar
// block, so an archive of countless empty files is stopped as well.
inline constexpr std::uint64_t unpackFactor = 16;
std::uint64_t unpackedCeiling();
std::uint64_t unpackLimit(std::uint64_t archiveSize);

// Checks a downloaded archive before a byte of it is unpacked: its length
// must be the feed's and within the ceiling, and its Ed25519 signature
// (base64) must verify with the public key (base64). The file is mapped,
// not read into memory: Ed25519 signs the message whole, so it is checked
// in one pass over the mapping, whose pages the kernel can drop again.
// Nothing when it passes, else why not.
std::optional<std::string> verifyArchive(const std::filesystem::path& archive, std::uint64_t length,
                                         const std::string& signature, const std::string& publicKey);

// Unpacks a verified archive (any format libarchive reads) into `destination`,
// a new folder that must not exist yet. Only plain files and folders are
// written, never outside the folder: an entry with an absolute path, "..",
// a link, a device or any other kind refuses the whole archive, and the
// folder is removed again. Set-user and set-group bits are dropped. It
// stops, and removes the folder, once the unpacked total would pass
// `limit` (none: `unpackLimit` of the archive's size), before writing it.
std::optional<std::string> unpackArchive(const std::filesystem::path& archive,
                                         const std::filesystem::path& destination,
                                         std::optional<std::uint64_t> limit = std::nullopt);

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
