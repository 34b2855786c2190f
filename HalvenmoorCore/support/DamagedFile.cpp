#include "HalvenmoorCore/support/DamagedFile.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <variant>
#include <vector>

#include "HalvenmoorCore/support/Json.h"
#include "HalvenmoorCore/support/PrivateFolder.h"
#include "HalvenmoorCore/support/SecureWrite.h"

namespace halvenmoor {

namespace {

constexpr std::string_view damagedMarker = ".damaged-";
constexpr std::size_t stampLength = 16; // yyyyMMddTHHmmssZ

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A damaged copy's place in the order: its stamp, then its number (1 for none).
struct CopyKey {
    std::string stamp;
    std::uint64_t number = 1;
    auto operator<=>(const CopyKey&) const = default;
};

// The key of the name after the prefix; nothing for names this rule didn't make.
std::optional<CopyKey> copyKey(std::string_view rest) {
    if (rest.size() < stampLength) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < stampLength; ++i) {
        const char c = rest[i];
        const bool ok = i == 8 ? c == 'T' : i == 15 ? c == 'Z' : isDigit(c);
        if (!ok) {
            return std::nullopt;
        }
    }
    CopyKey key{std::string(rest.substr(0, stampLength))};
    const std::string_view suffix = rest.substr(stampLength);
    if (suffix.empty()) {
        return key;
    }
    const std::string_view digits = suffix.substr(1);
    if (suffix[0] != '-' || digits.empty() || digits.size() > 18 || digits[0] == '0' ||
        !std::all_of(digits.begin(), digits.end(), isDigit)) {
        return std::nullopt;
    }
    key.number = 0;
    for (const char c : digits) {
        key.number = key.number * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return key;
}

struct Copy {
    CopyKey key;
    std::string name;
};

// The damaged copies of one file in its folder; none when the folder can't be listed.
std::vector<Copy> listCopies(const std::filesystem::path& folder, const std::string& prefix) {
    std::vector<Copy> copies;
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) {
        return copies;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        if (auto key = copyKey(name.substr(prefix.size()))) {
            copies.push_back(Copy{std::move(*key), std::string(name)});
        }
    }
    ::closedir(listing);
    return copies;
}

std::atomic<bool> damagedFileKept{false};

struct Watchers {
    std::mutex mutex;
    std::size_t next = 0;
    std::map<std::size_t, std::function<void()>> byId;
};

Watchers& watchers() {
    static Watchers shared;
    return shared;
}

void noteDamagedFile() {
    damagedFileKept = true;
    std::vector<std::function<void()>> toCall;
    {
        Watchers& all = watchers();
        const std::lock_guard lock(all.mutex);
        for (const auto& [id, watcher] : all.byId) {
            toCall.push_back(watcher);
        }
    }
    // Outside the lock: a watcher may register or drop watchers.
    for (const auto& watcher : toCall) {
        watcher();
    }
}

bool pathExists(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

} // namespace

bool anyDamagedFileKept() {
    return damagedFileKept;
}

DamagedFileWatch::DamagedFileWatch(std::function<void()> watcher) {
    Watchers& all = watchers();
    const std::lock_guard lock(all.mutex);
    id_ = all.next++;
    all.byId.emplace(id_, std::move(watcher));
}

DamagedFileWatch::~DamagedFileWatch() {
    Watchers& all = watchers();
    const std::lock_guard lock(all.mutex);
    all.byId.erase(id_);
}

std::string damagedStamp(Date moment) {
    // The first and the last second of the years 0000 to 9999.
    const Date first = Date::fromUnix(-62167219200.0);
    const Date last = Date::fromUnix(253402300799.0);
    const Date stamped = !(moment >= first) ? first : moment > last ? last : moment; // NaN: the first
    std::string stamp;
    for (const char c : formatIsoDate(stamped)) {
        if (c != '-' && c != ':') {
            stamp += c;
        }
    }
    return stamp;
}

namespace {

// Where the next damaged copy of a file goes, and the copies already there.
struct CopyPlan {
    std::filesystem::path folder;
    std::vector<Copy> copies;
    std::string name;
    std::filesystem::path path;
};

CopyPlan planCopy(const std::filesystem::path& file, Date now) {
    CopyPlan plan;
    plan.folder = containingFolder(file);
    const std::string prefix = file.filename().string() + std::string(damagedMarker);
    const std::string stamp = damagedStamp(now);

    // One above the highest number in use for this stamp, so a freed lower
    // number (a pruned "Z" after "Z-4") is never taken again: that copy would
    // sort as the oldest and go first.
    plan.copies = listCopies(plan.folder, prefix);
    std::uint64_t highest = 0;
    for (const Copy& copy : plan.copies) {
        if (copy.key.stamp == stamp) {
            highest = std::max(highest, copy.key.number);
        }
    }
    std::uint64_t number = highest + 1;
    const auto nameFor = [&](std::uint64_t n) {
        return prefix + stamp + (n == 1 ? std::string() : "-" + std::to_string(n));
    };
    plan.name = nameFor(number);
    // Names the listing missed (it failed, or a name of another form).
    while (pathExists(plan.folder / plan.name)) {
        plan.name = nameFor(++number);
    }
    plan.path = plan.folder / plan.name;
    return plan;
}

// The copy `name` is made: private, and only the `kept` newest stay.
std::filesystem::path settleCopy(const CopyPlan& plan, const std::string& name, std::size_t kept) {
    const std::filesystem::path copyPath = plan.folder / name;
    struct stat info {};
    if (::lstat(copyPath.c_str(), &info) == 0 && !S_ISLNK(info.st_mode)) {
        ::chmod(copyPath.c_str(), 0600);
    }
    std::vector<Copy> others = plan.copies;
    std::erase_if(others, [&](const Copy& copy) { return copy.name == name; });
    std::sort(others.begin(), others.end(), [](const Copy& a, const Copy& b) { return a.key < b.key; });
    const std::size_t othersKept = kept > 0 ? kept - 1 : 0;
    if (others.size() > othersKept) {
        const std::size_t excess = others.size() - othersKept;
        for (std::size_t i = 0; i < excess; ++i) {
            ::unlink((plan.folder / others[i].name).c_str());
        }
    }
    noteDamagedFile();
    return copyPath;
}

// A copy that is a second name of `file` itself: what a replacement killed
// after naming the copy and before putting the replacement in place left.
std::optional<std::string> copyNamingFile(const CopyPlan& plan, const std::filesystem::path& file) {
    struct stat fileInfo {};
    if (::lstat(file.c_str(), &fileInfo) != 0 || !S_ISREG(fileInfo.st_mode)) {
        return std::nullopt;
    }
    for (const Copy& copy : plan.copies) {
        struct stat info {};
        if (::lstat((plan.folder / copy.name).c_str(), &info) == 0 && info.st_dev == fileInfo.st_dev &&
            info.st_ino == fileInfo.st_ino) {
            return copy.name;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::filesystem::path> keepDamagedFile(const std::filesystem::path& file, Date now,
                                                     std::size_t kept) {
    const CopyPlan plan = planCopy(file, now);
    if (::rename(file.c_str(), plan.path.c_str()) != 0) {
        return std::nullopt;
    }
    return settleCopy(plan, plan.name, kept);
}

std::optional<std::filesystem::path> replaceDamagedFile(const std::filesystem::path& file,
                                                        std::string_view replacement, Date now,
                                                        std::size_t kept) {
    // First the replacement, whole and synced, beside the file: until it is
    // in place the damaged file stays where it is.
    auto written = writeTemporary(replacement, file);
    if (!std::holds_alternative<std::filesystem::path>(written)) {
        return std::nullopt;
    }
    const std::filesystem::path temporary = std::get<std::filesystem::path>(written);
    const CopyPlan plan = planCopy(file, now);
    std::string copyName = plan.name;
    if (const auto earlier = copyNamingFile(plan, file)) {
        copyName = *earlier;
    } else if (::link(file.c_str(), plan.path.c_str()) != 0) {
        // No second name for it (a folder, or a file system without hard
        // links): the replacement takes the copy's name and then trades
        // places with the damaged file in one step.
        if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, plan.path.c_str(), RENAME_NOREPLACE) != 0) {
            ::unlink(temporary.c_str());
            return std::nullopt;
        }
        if (::renameat2(AT_FDCWD, plan.path.c_str(), AT_FDCWD, file.c_str(), RENAME_EXCHANGE) != 0) {
            ::unlink(plan.path.c_str());
            return std::nullopt;
        }
        syncFolder(plan.folder);
        return settleCopy(plan, copyName, kept);
    }
    // The damaged file has its copy's name as well; the replacement takes
    // the store's name from it in one step.
    if (putInPlace(temporary, file)) {
        if (copyName == plan.name) {
            ::unlink(plan.path.c_str());
        }
        return std::nullopt;
    }
    return settleCopy(plan, copyName, kept);
}

} // namespace halvenmoor
