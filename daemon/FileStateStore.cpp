#include "daemon/FileStateStore.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <thread>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "HalvenmoorCore/model/StateCodec.h"
#include "HalvenmoorCore/support/Uuid.h"
#include "daemon/SalvagedState.h"
#include "daemon/SystemClock.h"

namespace halvenmoor {

namespace {

constexpr std::chrono::microseconds retryPause{100'000};
constexpr const char* saveFailure = "The state could not be saved";

struct Missing {};
struct ReadFailure {
    int code = 0;
};
using ReadResult = std::variant<std::string, Missing, ReadFailure>;

ReadResult readWhole(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            return Missing{};
        }
        return ReadFailure{errno};
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count > 0) {
            bytes.append(buffer, static_cast<std::size_t>(count));
        } else if (count == 0) {
            break;
        } else if (errno != EINTR) {
            const int code = errno;
            ::close(fd);
            return ReadFailure{code};
        }
    }
    ::close(fd);
    return bytes;
}

bool exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

[[noreturn]] void throwPosix(int code) {
    throw std::system_error(code == 0 ? EIO : code, std::generic_category(), saveFailure);
}

// Creates the folder and any missing parents with 0700: the data folder also
// holds the control socket and the user's private files, so nobody else may
// list or enter it. A folder that already exists is left as it is.
void createFolders(const std::filesystem::path& folder) {
    if (folder.empty()) {
        return;
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) {
        if (!S_ISDIR(info.st_mode)) {
            throwPosix(ENOTDIR);
        }
        return;
    }
    const std::filesystem::path parent = folder.parent_path();
    if (!parent.empty() && parent != folder) {
        createFolders(parent);
    }
    if (::mkdir(folder.c_str(), 0700) != 0) {
        const int code = errno;
        if (code == EEXIST && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            return;
        }
        throwPosix(code);
    }
    // mkdir's mode passes through the umask.
    ::chmod(folder.c_str(), 0700);
}

bool writeAll(int fd, const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        written += static_cast<std::size_t>(count);
    }
    return true;
}

void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

std::optional<std::vector<std::string>> listFolder(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    ::closedir(dir);
    return names;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The order of a damaged copy's name after the prefix: its stamp, then its
// number (1 for none). Nothing for names this store didn't make.
std::optional<std::pair<std::string, std::uint64_t>> damagedCopyKey(std::string_view rest) {
    // yyyyMMddTHHmmssZ
    if (rest.size() < 16) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < 16; ++i) {
        const char c = rest[i];
        const bool ok = i == 8 ? c == 'T' : i == 15 ? c == 'Z' : isDigit(c);
        if (!ok) {
            return std::nullopt;
        }
    }
    std::string stamp(rest.substr(0, 16));
    const std::string_view suffix = rest.substr(16);
    if (suffix.empty()) {
        return std::pair{std::move(stamp), std::uint64_t{1}};
    }
    const std::string_view digits = suffix.substr(1);
    if (suffix[0] != '-' || digits.empty() || digits.size() > 18 || digits[0] == '0'
        || !std::all_of(digits.begin(), digits.end(), isDigit)) {
        return std::nullopt;
    }
    std::uint64_t number = 0;
    for (const char c : digits) {
        number = number * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return std::pair{std::move(stamp), number};
}

} // namespace

FileStateStore::FileStateStore(std::string path, std::shared_ptr<Clock> clock, Pause pause)
    : path_(std::move(path)),
      clock_(clock ? std::move(clock) : std::make_shared<SystemClock>()),
      pause_(pause ? std::move(pause) : Pause([](std::chrono::microseconds duration) {
          std::this_thread::sleep_for(duration);
      })) {
    const std::filesystem::path filePath(path_);
    folder_ = filePath.parent_path().string();
    if (folder_.empty()) {
        folder_ = ".";
    }
    fileName_ = filePath.filename().string();
}

std::string FileStateStore::damagedStamp(Date moment) {
    std::string stamp;
    for (const char c : formatIsoDate(moment)) {
        if (c != '-' && c != ':') {
            stamp += c;
        }
    }
    return stamp;
}

std::optional<DaemonState> FileStateStore::load() {
    ReadResult read = readWhole(path_);
    if (std::holds_alternative<Missing>(read)) {
        return std::nullopt;
    }
    if (std::holds_alternative<ReadFailure>(read)) {
        pause_(retryPause);
        read = readWhole(path_);
        if (std::holds_alternative<Missing>(read)) {
            return std::nullopt;
        }
    }

    std::optional<DaemonState> salvaged;
    if (const auto* bytes = std::get_if<std::string>(&read)) {
        try {
            return StateCodec::decode(*bytes);
        } catch (const std::exception&) {
        }
        if (auto state = SalvagedState::decode(*bytes)) {
            salvaged = std::move(state->state);
        }
    }

    if (keepDamagedCopy() && salvaged) {
        try {
            save(*salvaged);
        } catch (const std::exception&) {
            // The daemon's next save writes the file.
        }
    }
    return salvaged;
}

bool FileStateStore::keepDamagedCopy() {
    const std::string base = fileName_ + ".damaged-";
    const std::string stamp = damagedStamp(clock_->now());
    std::string name = base + stamp;
    for (std::uint64_t n = 2; exists(folder_ + "/" + name); ++n) {
        name = base + stamp + "-" + std::to_string(n);
    }
    const std::string candidate = folder_ + "/" + name;
    if (::rename(path_.c_str(), candidate.c_str()) != 0) {
        return false;
    }
    struct stat info {};
    if (::lstat(candidate.c_str(), &info) == 0 && !S_ISLNK(info.st_mode)) {
        ::chmod(candidate.c_str(), 0600);
    }
    pruneDamagedCopies(name);
    return true;
}

void FileStateStore::pruneDamagedCopies(const std::string& keep) const {
    const std::string base = fileName_ + ".damaged-";
    const auto names = listFolder(folder_);
    if (!names) {
        return;
    }
    // Ordered by stamp and then by number, so "-10" comes after "-2". The
    // copy just made always stays, even when the clock has gone back and
    // older-looking names would outrank it; names this store didn't make
    // are left alone.
    std::vector<std::tuple<std::string, std::uint64_t, std::string>> others;
    for (const std::string& name : *names) {
        if (name == keep || name.compare(0, base.size(), base) != 0) {
            continue;
        }
        if (auto key = damagedCopyKey(std::string_view(name).substr(base.size()))) {
            others.emplace_back(std::move(key->first), key->second, name);
        }
    }
    std::sort(others.begin(), others.end());
    const std::size_t othersKept = keptCopies - 1;
    if (others.size() <= othersKept) {
        return;
    }
    const std::size_t excess = others.size() - othersKept;
    for (std::size_t i = 0; i < excess; ++i) {
        ::unlink((folder_ + "/" + std::get<2>(others[i])).c_str());
    }
}

void FileStateStore::save(const DaemonState& state) {
    createFolders(std::filesystem::path(folder_));
    const std::string bytes = StateCodec::encode(state);

    const std::string temporary = path_ + ".tmp-" + Uuid::random().text();
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        throwPosix(EIO);
    }
    // The mode given to open passes through the umask; the file must be 0600
    // whatever it is.
    const bool written = ::fchmod(fd, 0600) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(temporary.c_str());
        throwPosix(EIO);
    }
    if (::rename(temporary.c_str(), path_.c_str()) != 0) {
        const int code = errno;
        ::unlink(temporary.c_str());
        throwPosix(code);
    }
    syncFolder(folder_);
}

void FileStateStore::purge() {
    ::unlink(path_.c_str());
    const auto names = listFolder(folder_);
    if (names && names->empty()) {
        ::rmdir(folder_.c_str());
    }
}

} // namespace halvenmoor
