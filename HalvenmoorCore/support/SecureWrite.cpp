#include "HalvenmoorCore/support/SecureWrite.h"

#include <cerrno>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "HalvenmoorCore/support/FileDescriptor.h"
#include "HalvenmoorCore/support/PrivateFolder.h"
#include "HalvenmoorCore/support/Uuid.h"

namespace halvenmoor {

namespace {

constexpr std::string_view temporaryMarker = ".tmp-";

std::error_code posixError(int code) {
    return {code == 0 ? EIO : code, std::generic_category()};
}

bool isUuidText(std::string_view text) {
    if (text.size() != 36) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const bool ok =
            dash ? c == '-' : (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        if (!ok) {
            return false;
        }
    }
    return true;
}

} // namespace

void syncFolder(const std::filesystem::path& folder) {
    const FileDescriptor fd(
        retryOnInterrupt([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    if (fd) {
        ::fsync(fd.get());
    }
}

std::variant<std::filesystem::path, WriteFailure> writeTemporary(std::string_view bytes,
                                                                 const std::filesystem::path& target) {
    std::string temporary = target.string();
    temporary += temporaryMarker;
    try {
        temporary += Uuid::random().text();
    } catch (const std::exception&) {
        // No secure random bytes for the name: nothing has been touched yet.
        return WriteFailure{WriteFailure::Step::temporary, posixError(EIO)};
    }

    FileDescriptor fd(retryOnInterrupt([&] {
        return ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }));
    if (!fd) {
        return WriteFailure{WriteFailure::Step::temporary, posixError(errno)};
    }
    const auto fail = [&](int code) {
        fd.reset();
        ::unlink(temporary.c_str());
        return WriteFailure{WriteFailure::Step::temporary, posixError(code)};
    };
    // The mode given to open passes through the umask; the file must be 0600
    // whatever it is.
    if (::fchmod(fd.get(), 0600) != 0) {
        return fail(errno);
    }
    if (const auto error = writeFully(fd.get(), bytes)) {
        return fail(error.value());
    }
    if (retryOnInterrupt([&] { return ::fsync(fd.get()); }) != 0) {
        return fail(errno);
    }
    if (const int code = fd.close(); code != 0) {
        return fail(code);
    }
    return std::filesystem::path(temporary);
}

std::optional<WriteFailure> putInPlace(const std::filesystem::path& temporary,
                                       const std::filesystem::path& target) {
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int code = errno;
        ::unlink(temporary.c_str());
        return WriteFailure{WriteFailure::Step::rename, posixError(code)};
    }
    syncFolder(containingFolder(target));
    return std::nullopt;
}

std::optional<WriteFailure> writeSecurely(std::string_view bytes, const std::filesystem::path& target) {
    auto temporary = writeTemporary(bytes, target);
    if (const auto* failure = std::get_if<WriteFailure>(&temporary)) {
        return *failure;
    }
    return putInPlace(std::get<std::filesystem::path>(temporary), target);
}

std::size_t removeStaleTemporaries(const std::filesystem::path& target) {
    const std::filesystem::path folder = containingFolder(target);
    const std::string prefix = target.filename().string() + std::string(temporaryMarker);
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) {
        return 0;
    }
    std::size_t removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            !isUuidText(name.substr(prefix.size()))) {
            continue;
        }
        // Only plain files: a folder or link under that name isn't ours.
        struct stat info {};
        const std::filesystem::path path = folder / std::string(name);
        if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::unlink(path.c_str()) == 0) {
            ++removed;
        }
    }
    ::closedir(listing);
    return removed;
}

} // namespace halvenmoor
