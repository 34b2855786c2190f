#pragma once

// A headless Chromium for the end-to-end tests: a profile of its own in a
// temporary folder whose NativeMessagingHosts holds the bridge's host
// manifest, the project's extension loaded from the source folder, and no
// debugging port: the test sees and opens tabs through DevTools over a pair
// of pipes the browser inherits as descriptors 3 and 4. The browser and
// everything it started are ended with it.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "HalvenmoorCore/support/FileDescriptor.h"
#include "HalvenmoorCore/support/Json.h"
#include "HalvenmoorCore/support/SecureWrite.h"
#include "tests/support/ProcessTestSupport.h"

namespace halvenmoor::testing {

class HeadlessChromium {
  public:
    // The Chromium program on this machine, if any.
    static std::optional<std::filesystem::path> program() {
        for (const char* candidate : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
            if (::access(candidate, X_OK) == 0) {
                return std::filesystem::path(candidate);
            }
        }
        return std::nullopt;
    }

    // Whether this system's package manager offers Chromium at all: only
    // where it doesn't may a browser test be skipped.
    static bool installable() { return std::system("apt-cache show chromium >/dev/null 2>&1") == 0; }

    // The extension of that id allowed in private windows in the default
    // profile of a user-data folder not started yet, as the user allows it
    // on the browser's extensions page; false when it couldn't be written.
    static bool allowInPrivateWindows(const std::filesystem::path& userData, const std::string& extensionID) {
        const auto profile = userData / "Default";
        std::error_code error;
        std::filesystem::create_directories(profile, error);
        const Json preferences{{"extensions", {{"settings", {{extensionID, {{"incognito", true}}}}}}}};
        return !error && !writeSecurely(writeJson(preferences), profile / "Preferences");
    }

    // Starts it with the profile folder (whose NativeMessagingHosts must hold
    // the host manifest already), the unpacked extension (none: no
    // extension), extra environment (the data folder the bridge uses), the
    // pages to open and further switches.
    HeadlessChromium(const std::filesystem::path& profile, const std::filesystem::path& extension,
                     const std::vector<std::string>& environment, const std::vector<std::string>& pages,
                     const std::vector<std::string>& switches = {}) {
        std::vector<std::string> argv{program()->string(), "--headless=new",
                                      "--user-data-dir=" + profile.string()};
        if (!extension.empty()) {
            argv.push_back("--load-extension=" + extension.string());
        }
        argv.insert(argv.end(), {"--no-first-run", "--no-default-browser-check", "--disable-gpu",
                                 "--disable-background-networking", "--disable-component-update",
                                 "--disable-sync", "--password-store=basic", "--remote-debugging-pipe"});
        argv.insert(argv.end(), switches.begin(), switches.end());
        // Chromium's sandbox refuses to run as root, as CI does.
        if (::geteuid() == 0) {
            argv.emplace_back("--no-sandbox");
        }
        argv.insert(argv.end(), pages.begin(), pages.end());
        // Chromium keeps its single-instance socket in a folder of the
        // temporary folder, which a browser ended by a signal leaves behind:
        // the test's own folder takes it.
        std::vector<std::string> changes = environment;
        if (std::none_of(changes.begin(), changes.end(),
                         [](const std::string& change) { return change.starts_with("TMPDIR="); })) {
            changes.push_back("TMPDIR=" + profile.parent_path().string());
        }
        std::vector<std::string> env = environmentWith(changes);
        auto argvPointers = pointers(argv);
        auto envPointers = pointers(env);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // A group of its own, so its helpers and the bridge end with it.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string log = (profile.parent_path() / "chromium.log").string();
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int toBrowser[2] = {-1, -1};
        int fromBrowser[2] = {-1, -1};
        EXPECT_EQ(::pipe2(toBrowser, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(fromBrowser, O_CLOEXEC), 0);
        commands_.reset(toBrowser[1]);
        events_.reset(fromBrowser[0]);
        // dup2 clears close-on-exec on the copies the browser keeps.
        posix_spawn_file_actions_adddup2(&actions, toBrowser[0], 3);
        posix_spawn_file_actions_adddup2(&actions, fromBrowser[1], 4);
        EXPECT_EQ(::posix_spawn(&pid_, argv[0].c_str(), &actions, &attributes, argvPointers.data(),
                                envPointers.data()),
                  0);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        ::close(toBrowser[0]);
        ::close(fromBrowser[1]);
    }

    ~HeadlessChromium() {
        if (pid_ > 0 && !ended_) {
            ::kill(-pid_, SIGTERM);
            if (!eventually([&] { return ::waitpid(pid_, nullptr, WNOHANG) == pid_; },
                            std::chrono::seconds(5))) {
                ::kill(-pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
            }
            ::kill(-pid_, SIGKILL); // what is left of its group
        }
    }

    HeadlessChromium(const HeadlessChromium&) = delete;
    HeadlessChromium& operator=(const HeadlessChromium&) = delete;

    pid_t pid() const { return pid_; }

    // Whether the browser's own process has ended (it is reaped then).
    bool hasEnded() {
        if (!ended_ && pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            ended_ = true;
            ::kill(-pid_, SIGKILL); // what is left of its group
        }
        return ended_;
    }

    // One DevTools command, to the browser or to the page of a session; its
    // result, or nothing when the browser answered with an error or not
    // within the time.
    std::optional<Json> call(const std::string& method, Json params = Json::object(),
                             std::chrono::milliseconds within = std::chrono::seconds(60),
                             const std::string& session = {}) {
        const auto answer = answerTo(method, std::move(params), within, session);
        if (!answer || !answer->contains("result")) {
            return std::nullopt;
        }
        return (*answer)["result"];
    }

    struct Tab {
        std::string id;
        std::string url;
    };

    // The tabs open now (every page target), or nothing when the browser
    // doesn't answer.
    std::optional<std::vector<Tab>> tabs() {
        const auto result = call("Target.getTargets");
        if (!result || !result->contains("targetInfos")) {
            return std::nullopt;
        }
        std::vector<Tab> found;
        for (const auto& target : (*result)["targetInfos"]) {
            if (target.value("type", "") == "page") {
                found.push_back({target.value("targetId", ""), target.value("url", "")});
            }
        }
        return found;
    }

    // The address tab `id` shows now; empty when it is gone.
    std::string address(const std::string& id) {
        for (const auto& tab : tabs().value_or(std::vector<Tab>{})) {
            if (tab.id == id) {
                return tab.url;
            }
        }
        return {};
    }

    // Opens a tab showing `url`; its id, empty when the browser refused.
    std::string open(const std::string& url) {
        const auto result = call("Target.createTarget", Json{{"url", url}});
        return result && result->contains("targetId") ? (*result)["targetId"].get<std::string>()
                                                      : std::string();
    }

    // Brings tab `id` to the front, as clicking it does: a hidden tab's
    // timers run as seldom as the browser likes, and on a busy machine
    // seconds apart. False when the browser refused.
    bool bringToFront(const std::string& id) {
        return call("Target.activateTarget", Json{{"targetId", id}}).has_value();
    }

    void close(const std::string& id) { (void)call("Target.closeTarget", Json{{"targetId", id}}); }

    // What a script gave: its value, or why there is none.
    struct Evaluation {
        std::optional<Json> value; // null for undefined
        std::string failure;

        explicit operator bool() const { return value.has_value(); }
    };

    // Runs a script in tab `id` as if the user had clicked (so it may open a
    // popup) and waits for its value, a promise's once it settled. It fails,
    // saying why, when the browser refused, the script threw or its promise
    // was rejected: an answer alone doesn't mean the script did its work.
    // The value must be one JSON can hold.
    Evaluation evaluate(const std::string& id, const std::string& expression,
                        std::chrono::milliseconds within = std::chrono::seconds(60)) {
        const auto session = attach(id);
        if (session.empty()) {
            return {std::nullopt, "the browser gave no session on tab " + id};
        }
        const auto answer = answerTo("Runtime.evaluate",
                                     Json{{"expression", expression},
                                          {"userGesture", true},
                                          {"awaitPromise", true},
                                          {"returnByValue", true}},
                                     within, session);
        if (!answer) {
            return {std::nullopt, "the browser didn't answer"};
        }
        if (!answer->contains("result")) {
            return {std::nullopt, "the browser refused: " + writeJson(answer->value("error", Json()))};
        }
        const Json& result = (*answer)["result"];
        if (result.contains("exceptionDetails")) {
            // The thrown value's description ("TypeError: ...") says most;
            // a rejection with no Error has only its value.
            const Json& details = result["exceptionDetails"];
            const Json thrown = details.value("exception", Json::object());
            const std::string what = thrown.contains("description") ? thrown.value("description", "")
                                     : thrown.contains("value")     ? writeJson(thrown["value"])
                                                                    : details.value("text", "");
            return {std::nullopt, "the script failed: " + what};
        }
        const Json value = result.value("result", Json::object());
        return {value.contains("value") ? value["value"] : Json(), {}};
    }

    // Whether tab `id` has finished loading a page whose address starts with
    // `address`, so that a script run next runs in that page and not in the
    // blank one a new tab starts on.
    bool hasLoaded(const std::string& id, const std::string& address) {
        const auto loaded = evaluate(id,
                                     "location.href.startsWith(" + writeJson(Json(address)) +
                                         ") && document.readyState === 'complete'",
                                     std::chrono::seconds(10));
        return loaded && *loaded.value == true;
    }

    // Makes tab `id` go to `url`, as typing it does, and returns once the
    // browser has the command, not waiting for the page; false when it
    // couldn't be sent.
    bool navigate(const std::string& id, const std::string& url) {
        const auto session = attach(id);
        if (session.empty()) {
            return false;
        }
        Json command{{"id", ++lastID_},
                     {"method", "Page.navigate"},
                     {"params", Json{{"url", url}}},
                     {"sessionId", session}};
        std::string bytes = writeJson(command);
        bytes.push_back('\0');
        return !sendToBrowser(bytes);
    }

  private:
    // A browser that has ended makes the write fail with EPIPE instead of
    // ending the test program with SIGPIPE; the signal is blocked on this
    // thread alone, since an ignored one would be inherited by the programs
    // a test starts.
    std::error_code sendToBrowser(const std::string& bytes) {
        sigset_t pipe;
        sigset_t previous;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &pipe, &previous);
        const std::error_code failed = writeFully(commands_.get(), bytes);
        if (failed) {
            const timespec none{};
            while (::sigtimedwait(&pipe, nullptr, &none) == SIGPIPE) {
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        return failed;
    }

    // The browser's whole answer to one command ({"result": ...} or
    // {"error": ...}), or nothing when it didn't answer within the time.
    std::optional<Json> answerTo(const std::string& method, Json params, std::chrono::milliseconds within,
                                 const std::string& session) {
        const int id = ++lastID_;
        Json command{{"id", id}, {"method", method}, {"params", std::move(params)}};
        if (!session.empty()) {
            command["sessionId"] = session;
        }
        std::string bytes = writeJson(command);
        bytes.push_back('\0');
        if (sendToBrowser(bytes)) {
            return std::nullopt;
        }
        const auto deadline = std::chrono::steady_clock::now() + within;
        for (;;) {
            for (auto end = received_.find('\0'); end != std::string::npos; end = received_.find('\0')) {
                const std::string message = received_.substr(0, end);
                received_.erase(0, end + 1);
                Json answer;
                try {
                    answer = parseJson(message);
                } catch (const std::exception&) {
                    continue;
                }
                if (answer.contains("id") && answer["id"] == id) {
                    return answer;
                }
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd wait{events_.get(), POLLIN, 0};
            if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) <= 0) {
                return std::nullopt;
            }
            char buffer[65536];
            const ssize_t got = ::read(events_.get(), buffer, sizeof buffer);
            if (got <= 0) {
                return std::nullopt;
            }
            received_.append(buffer, static_cast<std::size_t>(got));
        }
    }

    // A session on the tab, made once.
    std::string attach(const std::string& id) {
        if (const auto known = sessions_.find(id); known != sessions_.end()) {
            return known->second;
        }
        const auto result = call("Target.attachToTarget", Json{{"targetId", id}, {"flatten", true}});
        if (!result || !result->contains("sessionId")) {
            return {};
        }
        return sessions_[id] = (*result)["sessionId"].get<std::string>();
    }

    pid_t pid_ = -1;
    bool ended_ = false;
    std::map<std::string, std::string> sessions_;
    FileDescriptor commands_;
    FileDescriptor events_;
    std::string received_;
    int lastID_ = 0;
};

} // namespace halvenmoor::testing

// Skips the test, saying why, when this system can't have Chromium at all;
// fails it when Chromium could be installed but isn't.
#define HALVENMOOR_REQUIRE_CHROMIUM()                                                                        \
    do {                                                                                                     \
        if (!::halvenmoor::testing::HeadlessChromium::program()) {                                           \
            if (::halvenmoor::testing::HeadlessChromium::installable()) {                                    \
                FAIL()                                                                                       \
                    << "Chromium is not installed, though this system offers it: run scripts/install-deps";  \
            }                                                                                                \
            GTEST_SKIP() << "No Chromium package exists for this system, so no browser test can run";        \
        }                                                                                                    \
    } while (false)
