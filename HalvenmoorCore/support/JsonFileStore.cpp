#include "HalvenmoorCore/support/JsonFileStore.h"

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "HalvenmoorCore/support/PrivateFolder.h"
#include "HalvenmoorCore/support/SecureWrite.h"

namespace halvenmoor {

namespace {

constexpr const char* saveFailure = "The file could not be saved";

[[noreturn]] void throwSaveFailure(std::error_code code) {
    throw std::system_error(code, saveFailure);
}

bool isEmptyFolder(const std::filesystem::path& folder) {
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) {
        return false;
    }
    bool empty = true;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            empty = false;
            break;
        }
    }
    ::closedir(listing);
    return empty;
}

} // namespace

JsonFileBase::JsonFileBase(std::filesystem::path file, Now now, Pause pause, Options options)
    : path_(std::move(file)), now_(now ? std::move(now) : Now([] { return Date::now(); })),
      pause_(pause ? std::move(pause) : Pause([](std::chrono::microseconds duration) {
          std::this_thread::sleep_for(duration);
      })),
      options_(options) {
    removeStaleTemporaries(path_);
}

JsonFileBase::Reading JsonFileBase::read() const {
    Reading reading;
    FileRead bytes = readFile(path_, options_.sizeLimit);
    if (!bytes && bytes.error().kind == ReadError::Kind::ioError) {
        pause_(retryPause);
        bytes = readFile(path_, options_.sizeLimit);
    }
    if (bytes.missing()) {
        reading.absent = true;
        return reading;
    }
    if (!bytes) {
        reading.damaged = true;
        return reading;
    }
    // Whoever made it, the file is the user's alone from now on.
    ::chmod(path_.c_str(), 0600);
    try {
        reading.json = parseJson(*bytes, options_.readLimits);
    } catch (const std::exception&) {
        reading.damaged = true;
        reading.bytes = *std::move(bytes);
    }
    return reading;
}

bool JsonFileBase::keepDamaged() {
    if (!options_.keepsDamagedCopies) {
        return true;
    }
    if (keepDamagedFile(path_, now_(), options_.keptCopies)) {
        return true;
    }
    readOnly_ = true;
    return false;
}

bool JsonFileBase::replaceDamaged(std::string_view bytes) {
    if (!options_.keepsDamagedCopies) {
        try {
            saveBytes(bytes);
        } catch (const std::exception&) {
            // The next save writes the file.
        }
        return true;
    }
    if (replaceDamagedFile(path_, bytes, now_(), options_.keptCopies)) {
        return true;
    }
    readOnly_ = true;
    return false;
}

bool JsonFileBase::settleDamaged(std::string_view bytes) {
    if (!replaceDamagedFile(path_, bytes, now_(), options_.keptCopies)) {
        return false;
    }
    readOnly_ = false;
    return true;
}

void JsonFileBase::saveBytes(std::string_view bytes) const {
    if (readOnly_) {
        throwSaveFailure(std::make_error_code(std::errc::read_only_file_system));
    }
    if (const auto error = makePrivateFolder(containingFolder(path_))) {
        throwSaveFailure(error);
    }
    if (const auto failure = writeSecurely(bytes, path_)) {
        throwSaveFailure(failure->step == WriteFailure::Step::rename
                             ? failure->code
                             : std::make_error_code(std::errc::io_error));
    }
}

void JsonFileBase::purge() const {
    ::unlink(path_.c_str());
    const auto folder = containingFolder(path_);
    if (isEmptyFolder(folder)) {
        ::rmdir(folder.c_str());
    }
}

} // namespace halvenmoor
