#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/browser/BrowserModel.h"
#include "platform/browser/ScriptEngine.h"

namespace halvenmoor {

// Runs every script sent to the browsers: on one thread of its own, one at a
// time, in the order asked. A slow browser holds up only later scripts, never
// the thread that asked. Each answer is handed back through `post`, which
// runs it where the caller wants it (the app's main thread).
class ScriptThread {
  public:
    using Post = std::function<void(std::function<void()>)>;
    // The addresses of every tab, one list per window in window order.
    using Tabs = std::vector<std::vector<std::string>>;

    // Starts the thread at once. The clock times the scripts' calls to the
    // browsers (none: the system's).
    ScriptThread(BrowserModel& browsers, Post post, std::shared_ptr<const Clock> clock = nullptr);
    // Drops the scripts not yet started and waits for the running one.
    ~ScriptThread();

    ScriptThread(const ScriptThread&) = delete;
    ScriptThread& operator=(const ScriptThread&) = delete;

    // Told of every job's error number (none when there was none) with the
    // browser's id, through `post`, right before the job's own answer.
    std::function<void(std::optional<int> errorNumber, const std::string& browser)> handleScriptError;

    // Runs a script; the answer is read from its result, or is none when the
    // script failed. Scripts with a key are compiled once and kept.
    template <class T>
    void run(std::string source, std::optional<std::string> key, std::function<T(const ScriptValue&)> read,
             std::function<void(std::optional<T>, std::optional<int>)> done) {
        enqueue([this, source = std::move(source), key = std::move(key), read = std::move(read),
                 done = std::move(done)]() mutable {
            ScriptResult result = execute(source, key);
            std::optional<T> value;
            if (!result.errorNumber && result.value)
                value = read(*result.value);
            post_([done = std::move(done), value = std::move(value), error = result.errorNumber]() mutable {
                done(std::move(value), error);
            });
        });
    }

    // Closes the private windows of one browser; answers how many it closed
    // (0 as well when the browser has no private-window test or the script failed).
    void closePrivateWindows(const std::string& browser, std::function<void(int closed)> done);
    // Reads every tab of one browser; none when the script failed.
    void readTabs(const std::string& browser, std::function<void(std::optional<Tabs>)> done);
    // Puts `to` into one tab (window and tab counted from 1) if it still shows `from`.
    void redirectTab(const std::string& browser, int window, int tab, const std::string& from,
                     const std::string& to, std::function<void()> done);

    // Gives the browser its redirects, in the order of the other jobs, so a
    // redirect sent after them meets the new ones; says whether it took them.
    void setRedirects(const std::string& browser, std::vector<BrowserRedirect> redirects,
                      std::chrono::seconds lease, std::function<void(bool)> done);

    // Opens a web address in a new tab of one running copy of the browser;
    // says whether it did.
    void openTab(const std::string& browser, ProcessIdentity copy, std::string address,
                 std::function<void(bool)> done);
    // Opens the companion extension's details page in a new tab of one
    // running copy; says whether it did.
    void showExtensionDetails(const std::string& browser, ProcessIdentity copy,
                              std::function<void(bool)> done);

    // The running browsers of that id and whether each can be read, in the
    // order of the other jobs.
    void instances(const std::string& browser, std::function<void(std::vector<BrowserInstance>)> done);

    // The script texts, as sent.
    static std::string escaped(std::string_view text);
    static std::string closePrivateWindowsScript(std::string_view browser, std::string_view privateTest);
    static std::string readTabsScript(std::string_view browser);
    static std::string redirectTabScript(std::string_view browser, int window, int tab, std::string_view from,
                                         std::string_view to);
    // The condition that holds when window i of a browser is private, by browser.
    static const std::map<std::string, std::string, std::less<>>& privateWindowTests();
    static Tabs readTabList(const ScriptValue& result);

  private:
    void enqueue(std::function<void()> job);
    // Runs one call to the browsers in turn; answers whether it succeeded.
    void attempt(std::function<void(BrowserModel&)> call, std::function<void(bool)> done);
    void loop();
    ScriptResult execute(const std::string& source, const std::optional<std::string>& key);

    BrowserModel& browsers_;
    ScriptEngine engine_;
    Post post_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::map<std::string, std::shared_ptr<const CompiledScript>> cache_; // the script thread's alone
    std::thread thread_;
};

} // namespace halvenmoor
