#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/AppUnit.h"
#include "platform/DesktopEntry.h"

namespace halvenmoor {

// The installed application entries at one moment, and which of them a
// running process may belong to: by its executable, by the script its
// interpreter runs, by the systemd unit it runs in, and by its sandbox
// (AppProcesses puts these together).
class DesktopAppIndex {
  public:
    DesktopAppIndex() = default;
    explicit DesktopAppIndex(std::vector<DesktopEntry> entries);

    // The entries in force, hidden ones left out, in search order.
    const std::vector<DesktopEntry>& entries() const { return entries_; }

    // The entries that a process running this executable belongs to, in
    // entry order.
    std::vector<const DesktopEntry*> entriesRunning(std::string_view executable) const;

    // Whether a process running this executable belongs to any app.
    bool isAppExecutable(std::string_view executable) const;

    // Their identifiers, in entry order, each once.
    std::vector<std::string> bundleIDs(std::string_view executable) const;

    // Whether an entry's script may run under this interpreter, so that a
    // process of it has its arguments looked at.
    bool isScriptInterpreter(std::string_view executable) const;
    // The entries whose script this is (links resolved).
    std::vector<const DesktopEntry*> entriesRunningScript(std::string_view script) const;
    // The entries a unit names: the first of its ids that names any, or its snap.
    std::vector<const DesktopEntry*> entriesOfUnit(const AppUnit& unit) const;
    // The entries of a snap's instance name.
    std::vector<const DesktopEntry*> entriesOfSnap(std::string_view name) const;

  private:
    using Lookup = std::unordered_map<std::string, std::vector<std::size_t>>;
    std::vector<const DesktopEntry*> entriesIn(const Lookup& lookup, std::string_view key) const;

    std::vector<DesktopEntry> entries_;
    Lookup byExecutable_;
    Lookup byScript_;
    Lookup byUnitID_;
    Lookup bySnap_;
    std::unordered_set<std::string> interpreters_;
};

} // namespace halvenmoor
