#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ProcessTable.h"
#include "platform/browser/NativeHostInstaller.h"
#include "platform/browser/RunningBrowsers.h"

namespace halvenmoor {

// One browser window as the browser itself reports it.
struct BrowserWindow {
    std::int64_t id = 0;              // the browser's own id, stable while the window lives
    bool incognito = false;           // a private window
    std::string mode = "normal";      // "normal" or "incognito"
    std::vector<std::string> tabURLs; // the address of every tab, in tab order

    bool operator==(const BrowserWindow&) const = default;
};

// One running browser (its main process) and whether it can be read.
struct BrowserInstance {
    Browser browser;
    ProcessIdentity process;
    BrowserSandbox sandbox = BrowserSandbox::none;
    bool bridged = false;               // a bridge of its own is connected
    std::optional<bool> privateWindows; // whether its extension may see private windows, as it said
    bool permissionPage = false;        // a tab shows its extension's details, where that switch is
    // The profile folder it holds (a Chromium-family browser's user-data
    // folder), once known; empty otherwise. The model leaves it to whoever
    // knows the browser's folders.
    std::string profile{};
    // Why its profile folder was left alone as the browser was connected, so
    // its extension can't reach the app from there; none when it wasn't.
    // Left, too, to whoever sets up the browser's folders.
    std::optional<NativeHostInstaller::Result::Failure> folderLeftAlone{};

    bool operator==(const BrowserInstance&) const = default;
};

// Hosts a browser sends to the block page itself, before it asks for the
// page: each address on one of `hosts` or below it, bar `except` and those
// below them, goes to `pageBefore` + its host + `pageAfter`. The first
// redirect an address matches wins.
struct BrowserRedirect {
    std::vector<std::string> hosts;
    std::vector<std::string> except;
    std::string pageBefore;
    std::string pageAfter;

    bool operator==(const BrowserRedirect&) const = default;
};

// Why a call to a browser failed. A browser that stops answering times out;
// one whose bridge went away mid-call is no longer connected.
enum class BrowserFailure { timedOut, notConnected, noSuchObject, failed };

class BrowserModelError : public std::runtime_error {
  public:
    BrowserModelError(BrowserFailure failure, const std::string& message)
        : std::runtime_error(message), failure_(failure) {}
    BrowserFailure failure() const { return failure_; }

  private:
    BrowserFailure failure_;
};

// The windows and tabs of the browsers on this machine, by browser
// application id ("org.chromium.Chromium", ...). One id may stand for
// several running browsers (copies started with profiles of their own); the
// calls read and change all of those that can be read. Calls may block the
// calling thread while the browser answers (never longer than the backend's
// deadline), so they are made from the script thread only. Every call but
// isRunning, isConnected, instances and setOnActivity throws
// BrowserModelError when it fails.
class BrowserModel {
  public:
    virtual ~BrowserModel() = default;

    // Whether a process of that browser runs for this user.
    virtual bool isRunning(const std::string& appID) = 0;

    // Whether that browser can be read and changed: some running browser of
    // that id can. A running browser that is not connected is one whose
    // automation was not allowed.
    virtual bool isConnected(const std::string& appID) = 0;

    // Every running browser of every id. Cheap and safe from any thread.
    virtual std::vector<BrowserInstance> instances() = 0;

    // Told, from any thread, of each browser that says unasked that a tab
    // started loading a new address (given when the browser names it) or a
    // window opened (no address).
    using Activity = std::function<void(const std::string& appID, const std::string& address)>;
    virtual void setOnActivity(Activity onActivity) = 0;

    // The browser's windows, front to back, those of each running browser
    // together; their ids never clash.
    virtual std::vector<BrowserWindow> windows(const std::string& appID) = 0;

    // Puts newURL into the tab at tabIndex (counted from 0) of that window,
    // but only while the tab still shows expectedURL; says whether it did.
    virtual bool setTabURL(const std::string& appID, std::int64_t windowID, int tabIndex,
                           const std::string& expectedURL, const std::string& newURL) = 0;

    virtual void closeWindow(const std::string& appID, std::int64_t windowID) = 0;
    // Gives every running browser of that id these redirects in place of
    // those it had. A browser keeps them for `lease` only: redirects of an
    // app that went away don't outlive it.
    virtual void setRedirects(const std::string& appID, const std::vector<BrowserRedirect>& redirects,
                              std::chrono::seconds lease) = 0;
    // Opens a web address in a new tab of one running copy of the browser,
    // the one whose main process is `copy`.
    virtual void openTab(const std::string& appID, const ProcessIdentity& copy,
                         const std::string& address) = 0;
    // Opens the companion extension's own details page, where its access to
    // private windows is switched, in a new tab of one running copy.
    virtual void showExtensionDetails(const std::string& appID, const ProcessIdentity& copy) = 0;
};

// Browsers held in memory, for tests and for machines without a bridge. Safe
// to change from one thread while another thread calls it.
class InMemoryBrowserModel : public BrowserModel {
  public:
    struct Browser {
        bool running = true;
        bool connected = true;
        std::vector<BrowserWindow> windows; // front to back
        // The running browsers of that id; none given: one, connected as
        // the browser is and seeing private windows.
        std::vector<BrowserInstance> instances{};
    };

    void setBrowser(const std::string& appID, Browser browser);
    void removeBrowser(const std::string& appID);
    std::optional<Browser> browser(const std::string& appID) const;

    // The next call of any kind to that browser fails this way (once).
    void failNextCall(const std::string& appID, BrowserFailure failure);

    // Tells the activity listener that the browser said something changed.
    void announce(const std::string& appID, const std::string& address = {});
    // The redirects the browser was last given.
    std::vector<BrowserRedirect> redirects(const std::string& appID) const;

    // Every call made, oldest first, as "windows org.chromium.Chromium",
    // "setTabURL <app> <window> <tab> <new>", "closeWindow <app> <window>",
    // "setRedirects <app> <count>", "openTab <app> <pid> <address>",
    // "showExtensionDetails <app> <pid>".
    std::vector<std::string> calls() const;
    void clearCalls();

    bool isRunning(const std::string& appID) override;
    bool isConnected(const std::string& appID) override;
    std::vector<BrowserInstance> instances() override;
    void setOnActivity(Activity onActivity) override;
    std::vector<BrowserWindow> windows(const std::string& appID) override;
    bool setTabURL(const std::string& appID, std::int64_t windowID, int tabIndex,
                   const std::string& expectedURL, const std::string& newURL) override;
    void closeWindow(const std::string& appID, std::int64_t windowID) override;
    void setRedirects(const std::string& appID, const std::vector<BrowserRedirect>& redirects,
                      std::chrono::seconds lease) override;
    void openTab(const std::string& appID, const ProcessIdentity& copy, const std::string& address) override;
    void showExtensionDetails(const std::string& appID, const ProcessIdentity& copy) override;

  private:
    Browser& connectedBrowser(const std::string& appID); // with mutex_ held
    void throwIfFailing(const std::string& appID);       // with mutex_ held

    mutable std::mutex mutex_;
    std::map<std::string, Browser> browsers_;
    std::map<std::string, BrowserFailure> failures_;
    std::vector<std::string> calls_;
    Activity onActivity_;
    std::map<std::string, std::vector<BrowserRedirect>> redirects_;
};

} // namespace halvenmoor
