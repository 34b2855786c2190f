#include "HalvenmoorCore/support/DamagedFile.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <dirent.h>
#include <map>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "HalvenmoorCore/support/Json.h"
#include "HalvenmoorCore/support/PrivateFolder.h"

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

std::optional<std::filesystem::path> keepDamagedFile(const std::filesystem::path& file, Date now,
                                                     std::size_t kept) {
    const std::filesystem::path folder = containingFolder(file);
    const std::string prefix = file.filename().string() + std::string(damagedMarker);
    const std::string stamp = damagedStamp(now);

    // One above the highest number in use for this stamp, so a freed lower
    // number (a pruned "Z" after "Z-4") is never taken again: that copy would
    // sort as the oldest and go first.
    auto copies = listCopies(folder, prefix);
    std::uint64_t highest = 0;
    for (const Copy& copy : copies) {
        if (copy.key.stamp == stamp) {
            highest = std::max(highest, copy.key.number);
        }
    }
    std::uint64_t number = highest + 1;
    const auto nameFor = [&](std::uint64_t n) {
        return prefix + stamp + (n == 1 ? std::string() : "-" + std::to_string(n));
    };
    std::string name = nameFor(number);
    // Names the listing missed (it failed, or a name of another form).
    while (pathExists(folder / name)) {
        name = nameFor(++number);
    }
    const std::filesystem::path copyPath = folder / name;
    if (::rename(file.c_str(), copyPath.c_str()) != 0) {
        return std::nullopt;
    }
    struct stat info {};
    if (::lstat(copyPath.c_str(), &info) == 0 && !S_ISLNK(info.st_mode)) {
        ::chmod(copyPath.c_str(), 0600);
    }

    std::erase_if(copies, [&](const Copy& copy) { return copy.name == name; });
    std::sort(copies.begin(), copies.end(), [](const Copy& a, const Copy& b) { return a.key < b.key; });
    const std::size_t othersKept = kept > 0 ? kept - 1 : 0;
    if (copies.size() > othersKept) {
        const std::size_t excess = copies.size() - othersKept;
        for (std::size_t i = 0; i < excess; ++i) {
            ::unlink((folder / copies[i].name).c_str());
        }
    }
    noteDamagedFile();
    return copyPath;
}

} // namespace halvenmoor
