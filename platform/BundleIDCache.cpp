#include "platform/BundleIDCache.h"

namespace halvenmoor {

BundleIDCache::BundleIDCache(std::shared_ptr<InstalledApps> apps) : apps_(std::move(apps)) {}

void BundleIDCache::refresh() {
    auto index = apps_->index();
    std::lock_guard guard(lock_);
    if (index != index_) {
        index_ = std::move(index);
        cache_.clear();
    }
}

std::vector<std::string> BundleIDCache::bundleIDs(std::string_view executable) {
    std::lock_guard guard(lock_);
    return lookup(executable);
}

const std::vector<std::string>& BundleIDCache::lookup(std::string_view executable) {
    if (const auto found = cache_.find(executable); found != cache_.end()) {
        return found->second;
    }
    if (index_ == nullptr) {
        index_ = apps_->index();
    }
    std::vector<std::string> ids = index_->bundleIDs(executable);
    if (cache_.size() > limit) {
        cache_.clear();
    }
    return cache_.emplace(std::string(executable), std::move(ids)).first->second;
}

std::shared_ptr<const DesktopAppIndex> BundleIDCache::index() {
    std::lock_guard guard(lock_);
    if (index_ == nullptr) {
        index_ = apps_->index();
    }
    return index_;
}

std::size_t BundleIDCache::size() const {
    std::lock_guard guard(lock_);
    return cache_.size();
}

} // namespace halvenmoor
