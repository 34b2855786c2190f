#include "platform/DesktopAppIndex.h"

#include <algorithm>

namespace halvenmoor {

DesktopAppIndex::DesktopAppIndex(std::vector<DesktopEntry> entries) {
    entries.erase(
        std::remove_if(entries.begin(), entries.end(), [](const DesktopEntry& e) { return e.hidden; }),
        entries.end());
    entries_ = std::move(entries);
    const auto add = [](Lookup& lookup, const std::string& key, std::size_t index) {
        auto& indices = lookup[key];
        if (std::find(indices.begin(), indices.end(), index) == indices.end()) {
            indices.push_back(index);
        }
    };
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const DesktopEntry& entry = entries_[i];
        for (const auto& executable : entry.executables) {
            add(byExecutable_, executable.string(), i);
        }
        for (const auto& script : entry.scripts) {
            add(byScript_, script.string(), i);
        }
        for (const auto& interpreter : entry.interpreters) {
            interpreters_.insert(interpreter.string());
        }
        for (const auto& id : entry.unitIDs()) {
            add(byUnitID_, id, i);
        }
        if (entry.snapName) {
            add(bySnap_, *entry.snapName, i);
        }
    }
}

std::vector<const DesktopEntry*> DesktopAppIndex::entriesIn(const Lookup& lookup,
                                                            std::string_view key) const {
    std::vector<const DesktopEntry*> found;
    const auto match = lookup.find(std::string(key));
    if (match != lookup.end()) {
        for (const std::size_t index : match->second) {
            found.push_back(&entries_[index]);
        }
    }
    return found;
}

std::vector<const DesktopEntry*> DesktopAppIndex::entriesRunning(std::string_view executable) const {
    return entriesIn(byExecutable_, executable);
}

bool DesktopAppIndex::isScriptInterpreter(std::string_view executable) const {
    return interpreters_.contains(std::string(executable));
}

std::vector<const DesktopEntry*> DesktopAppIndex::entriesRunningScript(std::string_view script) const {
    return entriesIn(byScript_, script);
}

std::vector<const DesktopEntry*> DesktopAppIndex::entriesOfUnit(const AppUnit& unit) const {
    if (unit.kind == AppUnit::Kind::snap) {
        return unit.ids.empty() ? std::vector<const DesktopEntry*>{} : entriesOfSnap(unit.ids.front());
    }
    for (const auto& id : unit.ids) {
        if (auto found = entriesIn(byUnitID_, id); !found.empty()) {
            return found;
        }
    }
    return {};
}

std::vector<const DesktopEntry*> DesktopAppIndex::entriesOfSnap(std::string_view name) const {
    return entriesIn(bySnap_, name);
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
