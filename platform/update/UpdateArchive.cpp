/*
 * Decides whether a downloaded archive is the one the feed announced, unpacks it within limits and
 * exchanges directory trees by renaming. The steps are separate functions, and unpacking does not
 * check a signature itself, so verifyArchive has to come first. The functions that can fail return
 * nothing on success and a message otherwise. Unpacking either completes or removes the folder it
 * made.
 */
#include "platform/update/UpdateArchive.h"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "HalvenmoorCore/support/Base64.h"
#include "HalvenmoorCore/support/FileDescriptor.h"
#include "HalvenmoorCore/support/Text.h"

namespace halvenmoor {

namespace fs = std::filesystem;

bool isValidUpdateKey(const std::string& base64) {
    const auto key = base64Decode(base64);
    return key && key->size() == 32;
}

std::uint64_t updateArchiveCeiling() {
    // A shift by 20 turns MiB into bytes: 2 MiB gives 2097152.
    return std::uint64_t{HALVENMOOR_UPDATE_ARCHIVE_CEILING_MIB} << 20;
}

std::uint64_t unpackedCeiling() {
    return updateArchiveCeiling() * 4;
}

std::uint64_t unpackLimit(std::uint64_t archiveSize) {
    const std::uint64_t ceiling = unpackedCeiling();
    // Dividing the ceiling instead of multiplying the size first keeps the product from
    // overflowing. With a ceiling of 1600 MiB the bound is 100 MiB: an archive of 10 MiB may
    // unpack to 160 MiB, one of 100 MiB or more to 1600 MiB.
    return archiveSize >= ceiling / unpackFactor ? ceiling : archiveSize * unpackFactor;
}

namespace {

// A read-only mapping of a whole file, unmapped when it goes.
class Mapping {
  public:
    // A failed mapping leaves data_ null, which the caller must test and the destructor skips.
    Mapping(int fd, std::size_t size) : size_(size) {
        void* at = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (at != MAP_FAILED) {
            data_ = static_cast<const unsigned char*>(at);
            // Read once from start to end: pages behind the reader may go.
            ::madvise(at, size, MADV_SEQUENTIAL);
        }
    }
    ~Mapping() {
        if (data_ != nullptr) {
            ::munmap(const_cast<unsigned char*>(data_), size_);
        }
    }
    // A copy would unmap the same pages a second time.
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;

    const unsigned char* data() const { return data_; }

  private:
    const unsigned char* data_ = nullptr;
    std::size_t size_;
};

} // namespace

std::optional<std::string> verifyArchive(const fs::path& archive, std::uint64_t length,
                                         const std::string& signature, const std::string& publicKey) {
    const auto key = base64Decode(publicKey);
    if (!key || key->size() != 32) {
        return "no valid public key";
    }
    const auto signed_ = base64Decode(signature);
    if (!signed_ || signed_->size() != 64) {
        return "the signature is missing or malformed";
    }
    if (length == 0 || length > updateArchiveCeiling()) {
        return "the feed's length is beyond what an update may be";
    }
    // The file is opened once, and type, length and content are all taken from this descriptor, so
    // a path that changes meanwhile can't mix two files. O_NOFOLLOW refuses a link as the last
    // part of the path.
    const FileDescriptor file(::open(archive.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!file || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return "the download is missing";
    }
    // Equality also makes the mapping below cover exactly the bytes of the file.
    if (static_cast<std::uint64_t>(info.st_size) != length) {
        return "the download's length is not the feed's";
    }
    // Ed25519 hashes the message twice over, so no running digest can stand
    // in for it: the one-shot check runs over the mapped file instead of a
    // copy in memory. The file lies in a folder only its user may write.
    const Mapping bytes(file.get(), static_cast<std::size_t>(length));
    if (bytes.data() == nullptr) {
        return "the download can't be read";
    }
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key->data(), key->size()), EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!pkey || !context ||
        EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) {
        return "the signature can't be checked";
    }
    // Only 1 means a match; 0 and negative results both refuse the archive.
    if (EVP_DigestVerify(context.get(), signed_->data(), signed_->size(), bytes.data(),
                         static_cast<std::size_t>(length)) != 1) {
        return "the signature does not match";
    }
    return std::nullopt;
}

namespace {

// An entry's name as a message quotes it. The archive names its entries
// with any bytes and at any length (thousands of characters), so a long
// name is cut to a start that still tells which entry it is.
std::string shown(std::string_view name) {
    constexpr std::size_t shownCharacters = 120;
    const std::string text = repairedUTF8(name);
    CharacterScanner characters(text);
    std::size_t end = 0;
    // `end` stays behind the last whole character counted, so the cut never splits one. A name of
    // 120 characters comes back whole; the 121st brings the cut and the ellipsis.
    for (std::size_t count = 0; const auto character = characters.next(); ++count) {
        if (count == shownCharacters) {
            return text.substr(0, end) + "\u2026";
        }
        end = static_cast<std::size_t>(character->data() + character->size() - text.data());
    }
    return text;
}

bool plainRelative(const fs::path& path) {
    if (path.empty() || path.is_absolute()) {
        return false;
    }
    // Expects a normalized path, where ".." survives only if it climbs out: "a/../b" has become
    // "b" and passes, "a/../../b" has become "../b" and is refused.
    for (const auto& part : path) {
        if (part == "..") {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<std::string> unpackArchive(const fs::path& archive, const fs::path& destination,
                                         std::optional<std::uint64_t> limit) {
    if (!limit) {
        std::error_code error;
        const auto size = fs::file_size(archive, error);
        // A size that can't be read counts as 0 and gives a limit of 0, which the first counted
        // entry already exceeds.
        limit = unpackLimit(error ? 0 : size);
    }
    // mkdir fails on an existing path, and this return comes before the cleanup below, so a folder
    // that was there before is never removed.
    if (::mkdir(destination.c_str(), 0755) != 0) {
        return "can't make " + destination.string() + ": " + std::strerror(errno);
    }
    std::unique_ptr<struct archive, decltype(&archive_read_free)> reader(archive_read_new(),
                                                                         archive_read_free);
    archive_read_support_filter_all(reader.get());
    archive_read_support_format_all(reader.get());
    std::optional<std::string> failure;
    if (archive_read_open_filename(reader.get(), archive.c_str(), 65536) != ARCHIVE_OK) {
        failure = "the archive can't be read";
    }
    // What the entries take once unpacked, each at least a tar block.
    constexpr std::uint64_t entryCost = 512;
    std::uint64_t total = 0;
    // Subtracts rather than adds, so a huge size can't wrap round; the first test keeps the
    // subtraction from going below zero. With a limit of 1000 and a total of 600, 400 more bytes
    // pass and 401 do not.
    const auto tooLarge = [&](std::uint64_t more) { return more > *limit || total > *limit - more; };
    const std::string tooLargeText = "the archive unpacks to more than " + std::to_string(*limit) + " bytes";
    archive_entry* entry = nullptr;
    while (!failure) {
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) {
            break;
        }
        if (status != ARCHIVE_OK) {
            failure = "the archive is damaged";
            break;
        }
        const char* name = archive_entry_pathname(entry);
        fs::path relative = fs::path(name != nullptr ? name : "").lexically_normal();
        // The entry for the archive's own top folder, such as "./", is the destination that
        // already exists.
        if (relative == ".") {
            continue;
        }
        if (!plainRelative(relative)) {
            failure = "an entry leaves the folder: " + shown(name != nullptr ? name : "");
            break;
        }
        if (tooLarge(entryCost)) {
            failure = tooLargeText;
            break;
        }
        // Folders and empty files pay this too: with a limit of 5120 bytes, ten empty entries pass
        // and the eleventh is refused.
        total += entryCost;
        const fs::path target = destination / relative;
        const mode_t type = archive_entry_filetype(entry);
        // The mask keeps only the read, write and execute bits.
        const mode_t permissions = archive_entry_perm(entry) & 0777;
        std::error_code error;
        if (type == AE_IFDIR) {
            fs::create_directories(target, error);
            if (error) {
                failure = "can't make " + shown(relative.string()) + ": " + error.message();
            }
            continue;
        }
        // A hard link can carry the type of a regular file, hence the second test.
        if (type != AE_IFREG || archive_entry_hardlink(entry) != nullptr) {
            failure = "an entry is not a plain file: " + shown(relative.string());
            break;
        }
        // What the header promises is refused before a byte is written.
        const std::uint64_t declared = archive_entry_size_is_set(entry) != 0 && archive_entry_size(entry) > 0
                                           ? static_cast<std::uint64_t>(archive_entry_size(entry))
                                           : 0;
        if (tooLarge(declared)) {
            failure = tooLargeText;
            break;
        }
        // An error here needs no test of its own: without the folder, the open that follows fails
        // and is reported.
        fs::create_directories(target.parent_path(), error);
        // Every folder on the way was made here: none of them is a link.
        FileDescriptor file(
            ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions | 0600));
        // O_EXCL makes a path that occurs twice in the archive fail here, instead of the later
        // entry overwriting the earlier.
        if (!file) {
            failure = "can't write " + shown(relative.string()) + ": " + std::strerror(errno);
            break;
        }
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        int read;
        // The file's extent, holes included, counts: a header may lie.
        std::uint64_t extent = declared;
        while ((read = archive_read_data_block(reader.get(), &block, &size, &offset)) == ARCHIVE_OK) {
            // A block counts up to where it ends, not by its size alone: 50 bytes at offset 4096
            // make an extent of 4146, even when the header declared 100.
            const std::uint64_t end = static_cast<std::uint64_t>(offset < 0 ? 0 : offset) + size;
            extent = std::max(extent, end);
            if (tooLarge(extent)) {
                failure = tooLargeText;
                break;
            }
            // Blocks are placed by offset, which leaves the holes of a sparse file unwritten. A
            // short write counts as a failure.
            if (::pwrite(file.get(), block, size, offset) != static_cast<ssize_t>(size)) {
                read = ARCHIVE_FATAL;
                break;
            }
        }
        if (failure) {
            break;
        }
        total += extent;
        // Any result but the end of the entry means its data is incomplete; close can still report
        // a write error that came late.
        if (read != ARCHIVE_EOF || file.close() != 0) {
            failure = "can't unpack " + shown(relative.string());
        }
    }
    if (failure) {
        std::error_code ignored;
        fs::remove_all(destination, ignored);
    }
    return failure;
}

std::optional<std::string> swapInTree(const fs::path& installed, const fs::path& fresh,
                                      const fs::path& previous) {
    // Both renames need the paths on one file system, as rename does not copy across two.
    if (::rename(installed.c_str(), previous.c_str()) != 0) {
        return "can't move the installed copy aside: " + std::string(std::strerror(errno));
    }
    if (::rename(fresh.c_str(), installed.c_str()) != 0) {
        // Taken before the undoing rename, which may overwrite errno.
        const std::string why = std::strerror(errno);
        ::rename(previous.c_str(), installed.c_str());
        return "can't put the new copy in place: " + why;
    }
    return std::nullopt;
}

std::optional<std::string> putBackTree(const fs::path& installed, const fs::path& previous,
                                       const fs::path& failed) {
    // The second rename runs only after the first worked, so errno tells of the one that failed.
    if (::rename(installed.c_str(), failed.c_str()) != 0 ||
        ::rename(previous.c_str(), installed.c_str()) != 0) {
        return std::string("can't put the previous copy back: ") + std::strerror(errno);
    }
    return std::nullopt;
}

} // namespace halvenmoor
