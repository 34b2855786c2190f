#include "HalvenmoorCore/support/FileRead.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <limits>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "HalvenmoorCore/support/FileDescriptor.h"

namespace halvenmoor {

namespace {

ReadError failure(int code) {
    if (code == ENOENT) {
        return {ReadError::Kind::missing, code};
    }
    return {ReadError::Kind::ioError, code};
}

ReadError tooLarge() {
    return {ReadError::Kind::tooLarge, EFBIG};
}

// Files of tens of megabytes (a large blocks file) are read into memory
// the kernel may back with huge pages: in small pages, filling the buffer
// costs a fault every 4 KB, most of the reading time on a virtual machine.
constexpr std::size_t hugePagesFrom = std::size_t{8} << 20;

void adviseHugePages(std::string& buffer) {
#ifdef MADV_HUGEPAGE
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pageSize <= 0) {
        return;
    }
    const auto page = static_cast<std::uintptr_t>(pageSize);
    const auto begin = reinterpret_cast<std::uintptr_t>(buffer.data());
    const std::uintptr_t first = (begin + page - 1) / page * page;
    const std::uintptr_t end = (begin + buffer.capacity()) / page * page;
    if (end > first) {
        // Only advice: without huge pages the buffer is filled as before.
        (void)::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    }
#else
    (void)buffer;
#endif
}

// The file's content up to `limit` bytes; past them, tooLarge or, when
// `cut`, the first `limit` bytes.
FileRead readUpTo(const std::filesystem::path& path, std::size_t limit, bool cut) {
    // O_NONBLOCK: a FIFO put where a file was expected must not hang the reader.
    const FileDescriptor fd(
        retryOnInterrupt([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); }));
    if (!fd) {
        return failure(errno);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        return failure(errno);
    }
    if (S_ISDIR(info.st_mode)) {
        return failure(EISDIR);
    }
    if (!cut && info.st_size > 0 && static_cast<std::uintmax_t>(info.st_size) > limit) {
        return tooLarge();
    }

    // One byte past the limit tells a file of exactly `limit` bytes from a longer one.
    const std::size_t ceiling = limit < std::numeric_limits<std::size_t>::max() ? limit + 1 : limit;
    std::string content;
    // The reported size is a hint only: the file may grow or shrink while it
    // is read, and procfs reports 0. The string grows geometrically beyond it.
    std::size_t capacity = info.st_size > 0 ? static_cast<std::size_t>(info.st_size) + 1 : std::size_t{4096};
    if (std::min(capacity, ceiling) >= hugePagesFrom) {
        content.reserve(std::min(capacity, ceiling));
        adviseHugePages(content);
    }
    for (;;) {
        if (content.size() == capacity) {
            capacity = capacity * 2;
        }
        const std::size_t used = content.size();
        const std::size_t room = std::min(capacity, ceiling) - used;
        if (room == 0) {
            return tooLarge();
        }
        content.resize(used + room);
        const ssize_t count = retryOnInterrupt([&] { return ::read(fd.get(), content.data() + used, room); });
        if (count < 0) {
            return failure(errno);
        }
        content.resize(used + static_cast<std::size_t>(count));
        if (count == 0) {
            break;
        }
        if (content.size() > limit) {
            if (!cut) {
                return tooLarge();
            }
            content.resize(limit);
            break;
        }
    }
    return content;
}

} // namespace

FileRead readFile(const std::filesystem::path& path, std::size_t limit) {
    return readUpTo(path, limit, false);
}

FileRead readFileStart(const std::filesystem::path& path, std::size_t limit) {
    return readUpTo(path, limit, true);
}

} // namespace halvenmoor
