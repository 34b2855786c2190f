#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/DesktopEntry.h"

namespace halvenmoor {

// The installed application entries at one moment, and which of them a
// running program belongs to. A process belongs to an app when its executable
// is one of the entry's executables.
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

  private:
    std::vector<DesktopEntry> entries_;
    std::unordered_map<std::string, std::vector<std::size_t>> byExecutable_;
};

} // namespace halvenmoor
