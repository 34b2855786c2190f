#include "HalvenmoorCore/stores/OpenPasses.h"

#include <chrono>
#include <exception>
#include <sys/stat.h>
#include <thread>

#include "HalvenmoorCore/support/FileRead.h"
#include "HalvenmoorCore/support/Json.h"
#include "HalvenmoorCore/support/SecureWrite.h"

namespace halvenmoor {

namespace {

// A block that never opened: counted on a day long gone.
OpenUsage freshUsage() {
    OpenUsage usage;
    usage.day = Date{-63114076800.0};
    return usage;
}

} // namespace

OpenPasses::OpenPasses(const std::filesystem::path& folder) : OpenPasses(folder, Services()) {}

OpenPasses::OpenPasses(const std::filesystem::path& folder, Services services)
    : services_(std::move(services)), url_(folder / "opens.json") {
    // What a write killed before its rename left is the store's alone to remove.
    removeStaleTemporaries(url_);
    load();
}

Date OpenPasses::now() const {
    return services_.now ? services_.now() : Date::now();
}

Calendar OpenPasses::calendar() const {
    return services_.calendar ? services_.calendar() : Calendar::current();
}

std::string OpenPasses::encode(const std::map<Uuid, OpenUsage>& usage) {
    std::vector<std::pair<std::string, Json>> members;
    members.reserve(usage.size());
    for (const auto& [id, value] : usage) {
        members.emplace_back(id.text(), toJson(value, JsonCodec::reference()));
    }
    return writeJson(objectOfDistinctKeys(std::move(members)),
                     JsonWriteOptions{.sortKeys = true, .pretty = true});
}

std::optional<std::map<Uuid, OpenUsage>> OpenPasses::read(std::string_view bytes) {
    try {
        const Json json = parseJson(bytes, savedFileLimits);
        if (!json.is_object()) {
            return std::nullopt;
        }
        std::map<std::string, OpenUsage> members;
        for (const auto& [key, value] : json.items()) {
            members[key] = decode<OpenUsage>(value, JsonCodec::reference());
        }
        std::map<Uuid, OpenUsage> usage;
        for (auto& [key, value] : members) {
            if (const auto id = Uuid::parse(key)) {
                usage[*id] = value;
            }
        }
        return usage;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void OpenPasses::load() {
    FileRead bytes = readFile(url_);
    if (!bytes && !bytes.missing()) {
        if (services_.pause) {
            services_.pause(0.1);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        bytes = readFile(url_);
    }
    if (bytes) {
        ::chmod(url_.c_str(), 0600);
        if (auto usage = read(*bytes)) {
            const Date loadedAt = now();
            for (auto& [id, value] : *usage) {
                usage_[id] = value.sane(loadedAt);
            }
        }
    }
    if (expire(now())) {
        saveOpens();
    }
    open_ = passing();
    holdAwake();
}

std::set<Uuid> OpenPasses::passing() const {
    std::set<Uuid> ids;
    for (const auto& [id, value] : usage_) {
        if (value.passUntil) {
            ids.insert(id);
        }
    }
    return ids;
}

void OpenPasses::tick(Date now) {
    for (const auto& [id, value] : usage_) {
        if (!value.passUntil || !(now < *value.passUntil) || *value.passUntil - now > warnAhead) {
            continue;
        }
        const auto warned = warned_.find(id);
        if (warned == warned_.end() || warned->second != *value.passUntil) {
            warned_[id] = *value.passUntil;
            if (onEnding) {
                onEnding(id);
            }
        }
    }
    bool changed = false;
    for (auto& [id, value] : usage_) {
        OpenUsage sane = value.sane(now);
        if (sane != value) {
            value = sane;
            changed = true;
        }
    }
    if (changed) {
        usageChanged();
    }
    if (expire(now) || changed) {
        saveOpens();
    }
    if (passing() != open_) {
        refresh(now);
    }
}

bool OpenPasses::expire(Date now) {
    bool cleared = false;
    for (auto& [id, value] : usage_) {
        if (value.passUntil && now >= *value.passUntil) {
            value.passUntil.reset();
            cleared = true;
        }
    }
    if (cleared) {
        usageChanged();
    }
    return cleared;
}

void OpenPasses::refresh(Date now) {
    if (expire(now)) {
        saveOpens();
    }
    const std::set<Uuid> next = passing();
    for (const Uuid& id : open_) {
        if (!next.contains(id)) {
            ended_[id] = now;
        }
    }
    std::erase_if(ended_, [&](const auto& entry) { return now - entry.second >= endedMemory; });
    open_ = next;
    std::erase_if(warned_, [&](const auto& entry) { return !open_.contains(entry.first); });
    holdAwake();
    if (onChange) {
        onChange();
    }
}

bool OpenPasses::grant(const Block& block, Date now) {
    if (!block.openLimit) {
        return false;
    }
    OpenUsage usage = usage_.contains(block.id) ? usage_.at(block.id) : freshUsage();
    if (!usage.grant(*block.openLimit, now, calendar())) {
        return false;
    }
    usage_[block.id] = usage;
    usageChanged();
    saveOpens();
    refresh(now);
    if (block.openLimit->minutes <= unwarnedMinutes) {
        warned_[block.id] = *usage.passUntil;
    }
    return true;
}

void OpenPasses::close(const Uuid& block) {
    const auto found = usage_.find(block);
    if (found == usage_.end() || !found->second.passUntil) {
        return;
    }
    found->second.close();
    usageChanged();
    saveOpens();
    refresh(now());
}

std::optional<std::int64_t> OpenPasses::remaining(const Block& block, Date now) const {
    if (!block.openLimit) {
        return std::nullopt;
    }
    const auto found = usage_.find(block.id);
    const OpenUsage usage = found != usage_.end() ? found->second : freshUsage();
    return usage.remaining(*block.openLimit, now, calendar());
}

void OpenPasses::prune(const std::set<Uuid>& keeping) {
    const auto before = usage_.size();
    std::erase_if(usage_, [&](const auto& entry) { return !keeping.contains(entry.first); });
    if (usage_.size() == before) {
        return;
    }
    usageChanged();
    saveOpens();
}

bool OpenPasses::isOpen(const Uuid& block, Date now) const {
    const auto found = usage_.find(block);
    return found != usage_.end() && found->second.isOpen(now);
}

std::optional<Date> OpenPasses::passEnd(const Block& block, Date now) const {
    if (!isOpen(block.id, now)) {
        return std::nullopt;
    }
    return usage_.at(block.id).passUntil;
}

void OpenPasses::saveOpens() const {
    try {
        (void)writeSecurely(encode(usage_), url_);
    } catch (const std::exception&) {
        // Dropped: the next save writes the whole map again.
    }
}

void OpenPasses::holdAwake() {
    awake_ = !open_.empty();
}

void OpenPasses::usageChanged() {
    if (onUsageChanged) {
        onUsageChanged();
    }
}

} // namespace halvenmoor
