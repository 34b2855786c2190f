#include "platform/browser/NativeHostInstaller.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "HalvenmoorCore/support/DataDirectory.h"
#include "HalvenmoorCore/support/Json.h"
#include "HalvenmoorCore/support/PrivateFolder.h"
#include "HalvenmoorCore/support/Resources.h"
#include "HalvenmoorCore/support/SecureWrite.h"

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

} // namespace

NativeHostInstaller::Folders NativeHostInstaller::installed() {
    const auto executable = executablePath();
    return Folders{homeFolder(), configHome(), executable.parent_path() / "halvenmoor-bridge",
                   resourceDirectory() / "browser-extension"};
}

NativeHostInstaller::NativeHostInstaller(Folders folders) : folders_(std::move(folders)) {}

bool NativeHostInstaller::supports(std::string_view appID) {
    return find(appID) != nullptr;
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
