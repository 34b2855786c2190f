#include "platform/browser/NativeHostInstaller.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "HalvenmoorCore/support/DataDirectory.h"
#include "HalvenmoorCore/support/Json.h"
#include "HalvenmoorCore/support/PrivateFolder.h"
#include "HalvenmoorCore/support/Resources.h"
#include "HalvenmoorCore/support/SecureWrite.h"
#include "platform/CurrentUser.h"

namespace halvenmoor {

namespace {

enum class Family { chromium, firefox };

struct KnownBrowser {
    std::string_view appID;
    std::string_view name;
    Family family;
    // Its per-user folder for host manifests, below the configuration folder
    // (Chromium family) or the home folder (Firefox).
    std::string_view hostFolder;
    std::string_view extensionsPage;
};

constexpr std::array knownBrowsers{
    KnownBrowser{"org.chromium.Chromium", "Chromium", Family::chromium, "chromium/NativeMessagingHosts",
                 "chrome://extensions"},
    KnownBrowser{"com.google.Chrome", "Google Chrome", Family::chromium, "google-chrome/NativeMessagingHosts",
                 "chrome://extensions"},
    KnownBrowser{"com.brave.Browser", "Brave", Family::chromium,
                 "BraveSoftware/Brave-Browser/NativeMessagingHosts", "brave://extensions"},
    KnownBrowser{"com.vivaldi.Vivaldi", "Vivaldi", Family::chromium, "vivaldi/NativeMessagingHosts",
                 "vivaldi://extensions"},
    KnownBrowser{"com.microsoft.edgemac", "Microsoft Edge", Family::chromium,
                 "microsoft-edge/NativeMessagingHosts", "edge://extensions"},
    KnownBrowser{"com.operasoftware.Opera", "Opera", Family::chromium, "opera/NativeMessagingHosts",
                 "opera://extensions"},
    KnownBrowser{"org.mozilla.firefox", "Firefox", Family::firefox, ".mozilla/native-messaging-hosts",
                 "about:debugging#/runtime/this-firefox"},
};

const KnownBrowser* find(std::string_view appID) {
    for (const auto& browser : knownBrowsers) {
        if (browser.appID == appID) {
            return &browser;
        }
    }
    return nullptr;
}

std::filesystem::path configHome() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
        return xdg;
    }
    return dataHome().parent_path().parent_path() / ".config";
}

std::filesystem::path homeFolder() {
    // dataHome() is ~/.local/share unless XDG_DATA_HOME says otherwise.
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return home;
    }
    return dataHome().parent_path().parent_path();
}

Json manifestBase(const std::filesystem::path& bridge) {
    return Json{{"name", NativeHostInstaller::hostName},
                {"description", "Halven Moor's bridge to its browser extension"},
                {"path", bridge.string()},
                {"type", "stdio"}};
}

std::string pretty(const Json& value) {
    JsonWriteOptions options;
    options.pretty = true;
    options.escapeSlashes = false;
    return writeJson(value, options) + "\n";
}

std::error_code errnoCode(int number) {
    return {number, std::generic_category()};
}

bool hasControlCharacters(std::string_view text) {
    return std::ranges::any_of(text, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
}

using Refusal = NativeHostInstaller::Result::Failure::Refusal;

// Why a folder isn't one to write into: the errno, and the refusal that
// says it in the user's terms where there is one.
struct FolderCheck {
    std::error_code error;
    Refusal refusal = Refusal::none;

    explicit operator bool() const { return static_cast<bool>(error); }
};

// Whether the folder is a real folder of the user's that nobody else may
// write to; why not otherwise.
FolderCheck checkOwnFolder(const std::filesystem::path& folder, std::uint32_t user) {
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0) {
        return {errnoCode(errno)};
    }
    if (S_ISLNK(status.st_mode)) {
        return {errnoCode(ELOOP)};
    }
    if (!S_ISDIR(status.st_mode)) {
        return {errnoCode(ENOTDIR)};
    }
    if (status.st_uid != user) {
        return {errnoCode(EPERM), Refusal::notYours};
    }
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return {errnoCode(EPERM), Refusal::othersCanWrite};
    }
    return {};
}

// The folder a user-data argument names, taken from the copy's working
// folder when it is relative; empty when the name can't be taken as one.
std::filesystem::path namedFolder(const std::string& argument, const NativeHostInstaller::Copy& copy) {
    std::filesystem::path named(argument);
    if (argument.empty() || hasControlCharacters(argument) || copy.pid <= 0) {
        return {};
    }
    if (named.is_relative()) {
        if (copy.workingFolder.empty() || !copy.workingFolder.is_absolute()) {
            return {};
        }
        named = copy.workingFolder / named;
    }
    return named;
}

// Whether the browser's SingletonLock in the folder names the process: the
// browser makes it "<host name>-<pid>" as it takes the folder.
bool heldBy(const std::filesystem::path& folder, std::int32_t pid) {
    std::error_code error;
    const auto lock = std::filesystem::read_symlink(folder / "SingletonLock", error);
    return !error && lock.string().ends_with("-" + std::to_string(pid));
}

} // namespace

std::uint32_t NativeHostInstaller::Folders::currentUser() {
    return currentUserID();
}

NativeHostInstaller::Folders NativeHostInstaller::installed() {
    const auto executable = executablePath();
    return Folders{homeFolder(), configHome(), executable.parent_path() / "halvenmoor-bridge",
                   resourceDirectory() / "browser-extension"};
}

NativeHostInstaller::NativeHostInstaller(Folders folders) : folders_(std::move(folders)) {}

bool NativeHostInstaller::supports(std::string_view appID) {
    return find(appID) != nullptr;
}

bool NativeHostInstaller::isConnected(std::string_view appID) const {
    const KnownBrowser* browser = find(appID);
    if (browser == nullptr) {
        return false;
    }
    const auto folder =
        (browser->family == Family::firefox ? folders_.home : folders_.configHome) / browser->hostFolder;
    std::error_code error;
    return std::filesystem::is_regular_file(
        std::filesystem::symlink_status(folder / (std::string(hostName) + ".json"), error));
}

std::vector<std::string> NativeHostInstaller::userDataArguments(const std::vector<std::string>& arguments) {
    // One line joined by spaces: its words stand for the arguments.
    std::vector<std::string> words;
    const bool joined = arguments.size() == 1 && arguments[0].find(' ') != std::string::npos;
    if (joined) {
        std::size_t at = 0;
        while (at <= arguments[0].size()) {
            const auto end = std::min(arguments[0].find(' ', at), arguments[0].size());
            words.push_back(arguments[0].substr(at, end - at));
            at = end + 1;
        }
    }
    const auto& list = joined ? words : arguments;
    std::vector<std::string> found;
    // The program's own name comes first; "--" ends the switches.
    for (std::size_t at = 1; at < list.size(); ++at) {
        std::string_view argument = list[at];
        if (argument == "--") {
            break;
        }
        if (argument.starts_with("--")) {
            argument.remove_prefix(2);
        } else if (argument.starts_with("-")) {
            argument.remove_prefix(1);
        } else {
            continue;
        }
        constexpr std::string_view name = "user-data-dir";
        if (!argument.starts_with(name) || (argument.size() != name.size() && argument[name.size()] != '=')) {
            continue;
        }
        std::vector<std::string> readings{
            std::string(argument.size() == name.size() ? "" : argument.substr(name.size() + 1))};
        // Words up to the next switch may belong to the value.
        for (std::size_t next = at + 1; joined && next < list.size() && !list[next].starts_with("-");
             ++next) {
            readings.push_back(readings.back() + " " + list[next]);
        }
        // The last switch counts, as a later one replaces an earlier one.
        found.insert(found.begin(), readings.begin(), readings.end());
    }
    return found;
}

NativeHostInstaller::CopyResult NativeHostInstaller::connectCopy(std::string_view appID,
                                                                 const Copy& copy) const {
    using Outcome = CopyResult::Outcome;
    using Failure = Result::Failure;
    const KnownBrowser* browser = find(appID);
    const auto arguments = userDataArguments(copy.arguments);
    // Firefox reads host manifests from the home folder whatever its profile;
    // an empty folder name leaves the browser in its own folder.
    if (browser == nullptr || browser->family != Family::chromium || arguments.empty() ||
        arguments.front().empty()) {
        return {};
    }
    auto refusal = [](const std::filesystem::path& folder, std::error_code why,
                      Failure::Refusal refused = Failure::Refusal::none) {
        return CopyResult{Outcome::refused, folder,
                          Failure{Failure::Kind::profile, folder, why.message(), refused}};
    };
    // What the first reading came to when no folder it names is the copy's.
    std::optional<CopyResult> first;
    auto remember = [&](CopyResult result) {
        if (!first) {
            first = std::move(result);
        }
    };
    for (const auto& argument : arguments) {
        const std::filesystem::path named = namedFolder(argument, copy);
        if (named.empty()) {
            remember(refusal(argument, errnoCode(EINVAL)));
            continue;
        }
        // The browser takes the real folder, links followed; so does this.
        std::error_code error;
        const auto folder = std::filesystem::canonical(named, error);
        if (error) {
            // The browser makes its folder as it starts.
            remember(error == std::errc::no_such_file_or_directory ? CopyResult{Outcome::notYet, named, {}}
                                                                   : refusal(named, error));
            continue;
        }
        if (folder == folder.root_path()) {
            remember(refusal(folder, errnoCode(EPERM), Failure::Refusal::root));
            continue;
        }
        if (!heldBy(folder, copy.pid)) {
            // Not this copy's, or not taken yet by the copy, which may still be starting.
            remember({Outcome::notYet, folder, {}});
            continue;
        }
        if (const auto why = checkOwnFolder(folder, folders_.user)) {
            return refusal(folder, why.error, why.refusal);
        }
        const auto hosts = folder / "NativeMessagingHosts";
        if (::mkdir(hosts.c_str(), 0700) != 0 && errno != EEXIST) {
            return {Outcome::failed, folder,
                    Failure{Failure::Kind::folder, hosts, errnoCode(errno).message()}};
        }
        if (const auto why = checkOwnFolder(hosts, folders_.user)) {
            return refusal(hosts, why.error, why.refusal);
        }
        const auto manifest = hosts / (std::string(hostName) + ".json");
        if (const auto failure = writeSecurely(chromiumManifest(), manifest)) {
            return {Outcome::failed, folder, Failure{Failure::Kind::file, manifest, failure->code.message()}};
        }
        return {Outcome::written, folder, {}};
    }
    return *first;
}

std::optional<std::filesystem::path> NativeHostInstaller::profileFolder(std::string_view appID,
                                                                        const Copy& copy) const {
    const KnownBrowser* browser = find(appID);
    if (browser == nullptr || browser->family != Family::chromium) {
        return std::nullopt;
    }
    // Whatever the command line says, the folder must be this process's: a
    // process read before it became the browser names none.
    auto held = [&](const std::filesystem::path& named) -> std::optional<std::filesystem::path> {
        std::error_code error;
        const auto folder = named.empty() ? named : std::filesystem::canonical(named, error);
        if (folder.empty() || error || !heldBy(folder, copy.pid)) {
            return std::nullopt;
        }
        return folder;
    };
    const auto arguments = userDataArguments(copy.arguments);
    if (arguments.empty() || arguments.front().empty()) {
        return held(folders_.configHome / std::filesystem::path(browser->hostFolder).parent_path());
    }
    for (const auto& argument : arguments) {
        if (auto folder = held(namedFolder(argument, copy))) {
            return folder;
        }
    }
    return std::nullopt;
}

void NativeHostInstaller::disconnectAll() const {
    for (const auto& browser : knownBrowsers) {
        const auto folder =
            (browser.family == Family::firefox ? folders_.home : folders_.configHome) / browser.hostFolder;
        std::error_code error;
        const auto manifest = folder / (std::string(hostName) + ".json");
        if (!std::filesystem::is_directory(std::filesystem::symlink_status(manifest, error))) {
            std::filesystem::remove(manifest, error);
        }
    }
}

std::string NativeHostInstaller::chromiumManifest() const {
    Json manifest = manifestBase(folders_.bridge);
    manifest["allowed_origins"] =
        Json::array({"chrome-extension://" + std::string(chromiumExtensionID) + "/"});
    return pretty(manifest);
}

std::string NativeHostInstaller::firefoxManifest() const {
    Json manifest = manifestBase(folders_.bridge);
    manifest["allowed_extensions"] = Json::array({std::string(firefoxExtensionID)});
    return pretty(manifest);
}

std::optional<NativeHostInstaller::Result> NativeHostInstaller::connect(std::string_view appID) const {
    const KnownBrowser* browser = find(appID);
    if (browser == nullptr) {
        return std::nullopt;
    }
    const bool firefox = browser->family == Family::firefox;
    Result result;
    result.appID = std::string(appID);
    const auto folder = (firefox ? folders_.home : folders_.configHome) / browser->hostFolder;
    result.manifest = folder / (std::string(hostName) + ".json");
    result.extensionFolder = folders_.extensions / (firefox ? "firefox" : "chromium");
    result.extensionsPage = std::string(browser->extensionsPage);

    result.firefox = firefox;

    using Failure = Result::Failure;
    if (const auto error = makePrivateFolder(folder)) {
        result.error = Failure{Failure::Kind::folder, folder, error.message()};
    } else if (const auto failure =
                   writeSecurely(firefox ? firefoxManifest() : chromiumManifest(), result.manifest)) {
        result.error = Failure{Failure::Kind::file, result.manifest, failure->code.message()};
    }
    return result;
}

} // namespace halvenmoor
