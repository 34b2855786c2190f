#include "platform/DesktopAppIndex.h"

#include <algorithm>

namespace halvenmoor {

DesktopAppIndex::DesktopAppIndex(std::vector<DesktopEntry> entries) {
    entries.erase(
        std::remove_if(entries.begin(), entries.end(), [](const DesktopEntry& e) { return e.hidden; }),
        entries.end());
    entries_ = std::move(entries);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        for (const auto& executable : entries_[i].executables) {
            auto& indices = byExecutable_[executable.string()];
            if (std::find(indices.begin(), indices.end(), i) == indices.end()) {
                indices.push_back(i);
            }
        }
    }
}

std::vector<const DesktopEntry*> DesktopAppIndex::entriesRunning(std::string_view executable) const {
    std::vector<const DesktopEntry*> found;
    const auto match = byExecutable_.find(std::string(executable));
    if (match != byExecutable_.end()) {
        for (const std::size_t index : match->second) {
            found.push_back(&entries_[index]);
        }
    }
    return found;
}

bool DesktopAppIndex::isAppExecutable(std::string_view executable) const {
    return byExecutable_.find(std::string(executable)) != byExecutable_.end();
}

std::vector<std::string> DesktopAppIndex::bundleIDs(std::string_view executable) const {
    std::vector<std::string> ids;
    for (const DesktopEntry* entry : entriesRunning(executable)) {
        if (std::find(ids.begin(), ids.end(), entry->bundleID) == ids.end()) {
            ids.push_back(entry->bundleID);
        }
    }
    return ids;
}

} // namespace halvenmoor
