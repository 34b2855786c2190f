#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DesktopAppIndex.h"
#include "platform/InstalledApps.h"

namespace halvenmoor {

// Remembers the app identifiers that each executable path belongs to, so a
// process seen before costs one map lookup. A path of no app is remembered
// too, as an empty list. The cache is emptied whole when it would grow past
// `limit` entries, and whenever the installed apps changed, since then any
// path may belong to another app. Safe to use from several threads.
class BundleIDCache {
  public:
    static constexpr std::size_t limit = 2000;

    explicit BundleIDCache(std::shared_ptr<InstalledApps> apps);

    // Takes the installed apps as they are now; called once per scan, so a
    // scan doesn't look at the application folders for every process.
    void refresh();

    // The identifiers of the apps whose processes run this executable, in
    // the installed entries' order; empty when it is no app's.
    std::vector<std::string> bundleIDs(std::string_view executable);

    std::size_t size() const;

    // The installed apps the cache answers from: those of the last refresh.
    std::shared_ptr<const DesktopAppIndex> index();

  private:
    // Under the lock.
    const std::vector<std::string>& lookup(std::string_view executable);

    std::shared_ptr<InstalledApps> apps_;
    mutable std::mutex lock_;
    std::shared_ptr<const DesktopAppIndex> index_; // what the entries were read from
    std::map<std::string, std::vector<std::string>, std::less<>> cache_;
};

} // namespace halvenmoor
