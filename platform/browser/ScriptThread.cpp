#include "platform/browser/ScriptThread.h"

#include <pthread.h>

namespace halvenmoor {

ScriptThread::ScriptThread(BrowserModel& browsers, Post post, std::shared_ptr<const Clock> clock)
    : browsers_(browsers), engine_(browsers, std::move(clock)), post_(std::move(post)) {
    thread_ = std::thread([this] { loop(); });
}

ScriptThread::~ScriptThread() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    thread_.join();
}

void ScriptThread::enqueue(std::function<void()> job) {
    {
        std::lock_guard guard(lock_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void ScriptThread::loop() {
    pthread_setname_np(pthread_self(), "browser scripts");
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock guard(lock_);
            wake_.wait(guard, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_)
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

ScriptResult ScriptThread::execute(const std::string& source, const std::optional<std::string>& key) {
    std::shared_ptr<const CompiledScript> script;
    if (key) {
        auto found = cache_.find(*key);
        if (found != cache_.end())
            script = found->second;
    }
    if (!script) {
        script = std::make_shared<const CompiledScript>(ScriptEngine::compile(source));
        if (key)
            cache_[*key] = script;
    }
    return engine_.run(*script);
}

const std::map<std::string, std::string, std::less<>>& ScriptThread::privateWindowTests() {
    // Chromium is the one browser most Linux systems carry; it answers the
    // same private-window question as the browsers built on it.
    static const std::map<std::string, std::string, std::less<>> tests{
        {"com.google.Chrome", R"(mode of window i is "incognito")"},
        {"com.microsoft.edgemac", R"(mode of window i is "incognito")"},
        {"com.brave.Browser", R"(mode of window i is "incognito")"},
        {"com.vivaldi.Vivaldi", R"(mode of window i is "incognito")"},
        {"com.operasoftware.Opera", R"(mode of window i is "incognito")"},
        {"company.thebrowser.Browser", "incognito of window i"},
        {"org.chromium.Chromium", R"(mode of window i is "incognito")"},
    };
    return tests;
}

std::string ScriptThread::escaped(std::string_view text) {
    std::string doubled;
    for (char c : text) {
        if (c == '\\')
            doubled += '\\';
        doubled += c;
    }
    std::string out;
    for (char c : doubled) {
        if (c == '"')
            out += '\\';
        out += c;
    }
    return out;
}

namespace {

// The body, within one second, told to the browser when it runs; otherwise
// the script ends with `notRunning` (a line such as "  return 0\n", or
// nothing).
std::string toldWhenRunning(std::string_view browser, std::string_view body, std::string_view notRunning) {
    const std::string id = ScriptThread::escaped(browser);
    return "with timeout of 1 seconds\n"
           "  if application id \"" +
           id +
           "\" is running then\n"
           "    tell application id \"" +
           id + "\"\n" + std::string(body) +
           "    end tell\n"
           "  end if\n" +
           std::string(notRunning) + "end timeout";
}

} // namespace

std::string ScriptThread::closePrivateWindowsScript(std::string_view browser, std::string_view privateTest) {
    return toldWhenRunning(browser,
                           "      set n to 0\n"
                           "      repeat with i from (count of windows) to 1 by -1\n"
                           "        try\n"
                           "          if " +
                               std::string(privateTest) +
                               " then\n"
                               "            close window i\n"
                               "            set n to n + 1\n"
                               "          end if\n"
                               "        end try\n"
                               "      end repeat\n"
                               "      return n\n",
                           "  return 0\n");
}

std::string ScriptThread::readTabsScript(std::string_view browser) {
    return toldWhenRunning(browser,
                           "      set out to {}\n"
                           "      repeat with i from 1 to count of windows\n"
                           "        try\n"
                           "          set end of out to (URL of every tab of window i)\n"
                           "        on error\n"
                           "          set end of out to {}\n"
                           "        end try\n"
                           "      end repeat\n"
                           "      return out\n",
                           "  return {}\n");
}

std::string ScriptThread::redirectTabScript(std::string_view browser, int window, int tab,
                                            std::string_view from, std::string_view to) {
    const std::string w = std::to_string(window);
    const std::string t = std::to_string(tab);
    return toldWhenRunning(browser,
                           "      if (URL of tab " + t + " of window " + w + ") is \"" + escaped(from) +
                               "\" then set URL of tab " + t + " of window " + w + " to \"" + escaped(to) +
                               "\"\n",
                           "");
}

ScriptThread::Tabs ScriptThread::readTabList(const ScriptValue& result) {
    Tabs tabs;
    for (const auto& window : result.items) {
        std::vector<std::string> urls;
        for (const auto& tab : window.items)
            urls.push_back(tab.kind == ScriptValue::Kind::text ? tab.text : std::string());
        tabs.push_back(std::move(urls));
    }
    return tabs;
}

void ScriptThread::setRedirects(const std::string& browser, std::vector<BrowserRedirect> redirects,
                                std::chrono::seconds lease, std::function<void(bool)> done) {
    enqueue([this, browser, redirects = std::move(redirects), lease, done = std::move(done)]() mutable {
        bool taken = true;
        try {
            browsers_.setRedirects(browser, redirects, lease);
        } catch (const BrowserModelError&) {
            // An extension too old to know them, or one gone: the tab look
            // still holds.
            taken = false;
        }
        post_([done = std::move(done), taken] { done(taken); });
    });
}

void ScriptThread::attempt(std::function<void(BrowserModel&)> call, std::function<void(bool)> done) {
    enqueue([this, call = std::move(call), done = std::move(done)]() mutable {
        bool succeeded = true;
        try {
            call(browsers_);
        } catch (const BrowserModelError&) {
            succeeded = false;
        }
        post_([done = std::move(done), succeeded] { done(succeeded); });
    });
}

void ScriptThread::openTab(const std::string& browser, ProcessIdentity copy, std::string address,
                           std::function<void(bool)> done) {
    attempt([browser, copy, address = std::move(address)](
                BrowserModel& browsers) { browsers.openTab(browser, copy, address); },
            std::move(done));
}

void ScriptThread::showExtensionDetails(const std::string& browser, ProcessIdentity copy,
                                        std::function<void(bool)> done) {
    attempt([browser, copy](BrowserModel& browsers) { browsers.showExtensionDetails(browser, copy); },
            std::move(done));
}

void ScriptThread::instances(const std::string& browser,
                             std::function<void(std::vector<BrowserInstance>)> done) {
    enqueue([this, browser, done = std::move(done)]() mutable {
        std::vector<BrowserInstance> found;
        try {
            for (auto& instance : browsers_.instances())
                if (instance.browser.id == browser)
                    found.push_back(std::move(instance));
        } catch (const std::exception&) {
            // Browsers that can't be listed give no answer: none runs.
        }
        post_([done = std::move(done), found = std::move(found)]() mutable { done(std::move(found)); });
    });
}

void ScriptThread::closePrivateWindows(const std::string& browser, std::function<void(int closed)> done) {
    const auto& tests = privateWindowTests();
    auto test = tests.find(browser);
    if (test == tests.end()) {
        post_([done = std::move(done)] { done(0); });
        return;
    }
    run<int>(
        closePrivateWindowsScript(browser, test->second), "private " + browser,
        [](const ScriptValue& value) {
            return value.kind == ScriptValue::Kind::integer ? static_cast<std::int32_t>(value.integer) : 0;
        },
        [this, browser, done = std::move(done)](std::optional<int> closed, std::optional<int> error) {
            if (handleScriptError)
                handleScriptError(error, browser);
            done(closed.value_or(0));
        });
}

void ScriptThread::readTabs(const std::string& browser, std::function<void(std::optional<Tabs>)> done) {
    run<Tabs>(readTabsScript(browser), browser, readTabList,
              [this, browser, done = std::move(done)](std::optional<Tabs> tabs, std::optional<int> error) {
                  if (handleScriptError)
                      handleScriptError(error, browser);
                  done(std::move(tabs));
              });
}

void ScriptThread::redirectTab(const std::string& browser, int window, int tab, const std::string& from,
                               const std::string& to, std::function<void()> done) {
    run<bool>(
        redirectTabScript(browser, window, tab, from, to), std::nullopt,
        [](const ScriptValue&) { return true; },
        [this, browser, done = std::move(done)](std::optional<bool>, std::optional<int> error) {
            if (handleScriptError)
                handleScriptError(error, browser);
            done();
        });
}

} // namespace halvenmoor
