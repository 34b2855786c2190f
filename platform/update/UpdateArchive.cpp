#include "platform/update/UpdateArchive.h"

#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "HalvenmoorCore/support/Base64.h"
#include "HalvenmoorCore/support/FileDescriptor.h"
#include "HalvenmoorCore/support/FileRead.h"

namespace halvenmoor {

namespace fs = std::filesystem;

bool isValidUpdateKey(const std::string& base64) {
    const auto key = base64Decode(base64);
    return key && key->size() == 32;
}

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
    struct stat info {};
    if (::stat(archive.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return "the download is missing";
    }
    if (static_cast<std::uint64_t>(info.st_size) != length) {
        return "the download's length is not the feed's";
    }
    const FileRead bytes = readFile(archive, static_cast<std::size_t>(length) + 1);
    if (!bytes || bytes->size() != length) {
        return "the download can't be read";
    }
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key->data(), key->size()), EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!pkey || !context ||
        EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) {
        return "the signature can't be checked";
    }
    if (EVP_DigestVerify(context.get(), signed_->data(), signed_->size(),
                         reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size()) != 1) {
        return "the signature does not match";
    }
    return std::nullopt;
}

namespace {

bool plainRelative(const fs::path& path) {
    if (path.empty() || path.is_absolute()) {
        return false;
    }
    for (const auto& part : path) {
        if (part == "..") {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<std::string> unpackArchive(const fs::path& archive, const fs::path& destination) {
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
        if (relative == ".") {
            continue;
        }
        if (!plainRelative(relative)) {
            failure = std::string("an entry leaves the folder: ") + (name != nullptr ? name : "");
            break;
        }
        const fs::path target = destination / relative;
        const mode_t type = archive_entry_filetype(entry);
        const mode_t permissions = archive_entry_perm(entry) & 0777;
        std::error_code error;
        if (type == AE_IFDIR) {
            fs::create_directories(target, error);
            if (error) {
                failure = error.message();
            }
            continue;
        }
        if (type != AE_IFREG || archive_entry_hardlink(entry) != nullptr) {
            failure = "an entry is not a plain file: " + relative.string();
            break;
        }
        fs::create_directories(target.parent_path(), error);
        // Every folder on the way was made here: none of them is a link.
        FileDescriptor file(
            ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions | 0600));
        if (!file) {
            failure = "can't write " + relative.string() + ": " + std::strerror(errno);
            break;
        }
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        int read;
        while ((read = archive_read_data_block(reader.get(), &block, &size, &offset)) == ARCHIVE_OK) {
            if (::pwrite(file.get(), block, size, offset) != static_cast<ssize_t>(size)) {
                read = ARCHIVE_FATAL;
                break;
            }
        }
        if (read != ARCHIVE_EOF || file.close() != 0) {
            failure = "can't unpack " + relative.string();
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
    if (::rename(installed.c_str(), previous.c_str()) != 0) {
        return "can't move the installed copy aside: " + std::string(std::strerror(errno));
    }
    if (::rename(fresh.c_str(), installed.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        ::rename(previous.c_str(), installed.c_str());
        return "can't put the new copy in place: " + why;
    }
    return std::nullopt;
}

std::optional<std::string> putBackTree(const fs::path& installed, const fs::path& previous,
                                       const fs::path& failed) {
    if (::rename(installed.c_str(), failed.c_str()) != 0 ||
        ::rename(previous.c_str(), installed.c_str()) != 0) {
        return std::string("can't put the previous copy back: ") + std::strerror(errno);
    }
    return std::nullopt;
}

} // namespace halvenmoor
