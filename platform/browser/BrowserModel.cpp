#include "platform/browser/BrowserModel.h"

#include <algorithm>

namespace halvenmoor {

void InMemoryBrowserModel::setBrowser(const std::string& appID, Browser browser) {
    std::lock_guard lock(mutex_);
    browsers_[appID] = std::move(browser);
}

void InMemoryBrowserModel::removeBrowser(const std::string& appID) {
    std::lock_guard lock(mutex_);
    browsers_.erase(appID);
}

std::optional<InMemoryBrowserModel::Browser> InMemoryBrowserModel::browser(const std::string& appID) const {
    std::lock_guard lock(mutex_);
    auto found = browsers_.find(appID);
    if (found == browsers_.end())
        return std::nullopt;
    return found->second;
}

void InMemoryBrowserModel::failNextCall(const std::string& appID, BrowserFailure failure) {
    std::lock_guard lock(mutex_);
    failures_[appID] = failure;
}

std::vector<std::string> InMemoryBrowserModel::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

void InMemoryBrowserModel::clearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

bool InMemoryBrowserModel::isRunning(const std::string& appID) {
    std::lock_guard lock(mutex_);
    auto found = browsers_.find(appID);
    return found != browsers_.end() && found->second.running;
}

bool InMemoryBrowserModel::isConnected(const std::string& appID) {
    std::lock_guard lock(mutex_);
    auto found = browsers_.find(appID);
    return found != browsers_.end() && found->second.running && found->second.connected;
}

std::vector<BrowserInstance> InMemoryBrowserModel::instances() {
    std::lock_guard lock(mutex_);
    std::vector<BrowserInstance> all;
    for (const auto& [id, browser] : browsers_) {
        if (!browser.running)
            continue;
        if (browser.instances.empty())
            all.push_back({{id, id}, {}, BrowserSandbox::none, browser.connected, true});
        all.insert(all.end(), browser.instances.begin(), browser.instances.end());
    }
    return all;
}

void InMemoryBrowserModel::setOnActivity(Activity onActivity) {
    std::lock_guard lock(mutex_);
    onActivity_ = std::move(onActivity);
}

void InMemoryBrowserModel::announce(const std::string& appID, const std::string& address) {
    Activity told;
    {
        std::lock_guard lock(mutex_);
        told = onActivity_;
    }
    if (told)
        told(appID, address);
}

std::vector<BrowserRedirect> InMemoryBrowserModel::redirects(const std::string& appID) const {
    std::lock_guard lock(mutex_);
    auto found = redirects_.find(appID);
    return found == redirects_.end() ? std::vector<BrowserRedirect>{} : found->second;
}

void InMemoryBrowserModel::setRedirects(const std::string& appID,
                                        const std::vector<BrowserRedirect>& redirects, std::chrono::seconds) {
    std::lock_guard lock(mutex_);
    calls_.push_back("setRedirects " + appID + " " + std::to_string(redirects.size()));
    connectedBrowser(appID);
    redirects_[appID] = redirects;
}

void InMemoryBrowserModel::throwIfFailing(const std::string& appID) {
    auto found = failures_.find(appID);
    if (found == failures_.end())
        return;
    BrowserFailure failure = found->second;
    failures_.erase(found);
    throw BrowserModelError(failure, "the browser " + appID + " failed as it was told to");
}

InMemoryBrowserModel::Browser& InMemoryBrowserModel::connectedBrowser(const std::string& appID) {
    throwIfFailing(appID);
    auto found = browsers_.find(appID);
    if (found == browsers_.end() || !found->second.running || !found->second.connected)
        throw BrowserModelError(BrowserFailure::notConnected, "the browser " + appID + " is not connected");
    return found->second;
}

std::vector<BrowserWindow> InMemoryBrowserModel::windows(const std::string& appID) {
    std::lock_guard lock(mutex_);
    calls_.push_back("windows " + appID);
    return connectedBrowser(appID).windows;
}

bool InMemoryBrowserModel::setTabURL(const std::string& appID, std::int64_t windowID, int tabIndex,
                                     const std::string& expectedURL, const std::string& newURL) {
    std::lock_guard lock(mutex_);
    calls_.push_back("setTabURL " + appID + " " + std::to_string(windowID) + " " + std::to_string(tabIndex) +
                     " " + newURL);
    Browser& browser = connectedBrowser(appID);
    auto window = std::ranges::find(browser.windows, windowID, &BrowserWindow::id);
    if (window == browser.windows.end() || tabIndex < 0 ||
        tabIndex >= static_cast<int>(window->tabURLs.size()))
        throw BrowserModelError(BrowserFailure::noSuchObject, "no such tab");
    std::string& url = window->tabURLs[static_cast<std::size_t>(tabIndex)];
    if (url != expectedURL)
        return false;
    url = newURL;
    return true;
}

void InMemoryBrowserModel::openTab(const std::string& appID, const ProcessIdentity& copy,
                                   const std::string& address) {
    std::lock_guard lock(mutex_);
    calls_.push_back("openTab " + appID + " " + std::to_string(copy.pid) + " " + address);
    connectedBrowser(appID);
}

void InMemoryBrowserModel::showExtensionDetails(const std::string& appID, const ProcessIdentity& copy) {
    std::lock_guard lock(mutex_);
    calls_.push_back("showExtensionDetails " + appID + " " + std::to_string(copy.pid));
    connectedBrowser(appID);
}

void InMemoryBrowserModel::closeWindow(const std::string& appID, std::int64_t windowID) {
    std::lock_guard lock(mutex_);
    calls_.push_back("closeWindow " + appID + " " + std::to_string(windowID));
    Browser& browser = connectedBrowser(appID);
    auto window = std::ranges::find(browser.windows, windowID, &BrowserWindow::id);
    if (window == browser.windows.end())
        throw BrowserModelError(BrowserFailure::noSuchObject, "no such window");
    browser.windows.erase(window);
}

} // namespace halvenmoor
