#pragma once

// Connecting a browser on Linux: the browser may start the bridge only when a
// native-messaging host manifest in its per-user folder names it, and the
// manifest lets only the companion extension use it. The installer writes that
// manifest for each browser it is given and tells the app what the user still
// has to do once (add the extension in that browser), for it to word.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace halvenmoor {

class NativeHostInstaller {
  public:
    // The host's name, as the extension asks for it.
    static constexpr std::string_view hostName = "com.halvenmoor.bridge";
    // The Chromium extension's ID, fixed by the key in its manifest.
    static constexpr std::string_view chromiumExtensionID = "fghalpbfjdkocodhhjikfaclgommicnm";
    // The Firefox extension's ID, from its manifest.
    static constexpr std::string_view firefoxExtensionID = "bridge@halvenmoor.com";

    struct Folders {
        std::filesystem::path home;       // $HOME
        std::filesystem::path configHome; // $XDG_CONFIG_HOME, else ~/.config
        std::filesystem::path bridge;     // the installed halvenmoor-bridge
        std::filesystem::path extensions; // holds chromium/ and firefox/
    };

    // Where this system's executables and resources are: the bridge beside
    // this executable, the extension folders among the resources.
    static Folders installed();

    // What connecting one browser did and what is left for the user.
    struct Result {
        std::string appID;
        std::filesystem::path manifest;        // the host manifest written
        std::filesystem::path extensionFolder; // what the user loads
        std::string extensionsPage;            // where the browser adds extensions
        bool firefox = false;                  // the add-on steps rather than the unpacked-extension ones

        // Why the manifest couldn't be written; the app words it.
        struct Failure {
            enum class Kind { folder, file } kind = Kind::folder;
            std::filesystem::path path; // the folder or file that failed
            std::string reason;         // the system's own message

            bool operator==(const Failure&) const = default;
        };
        std::optional<Failure> error;
    };

    explicit NativeHostInstaller(Folders folders);

    // The browsers the installer knows a host folder for.
    static bool supports(std::string_view appID);

    // Writes the host manifest for the browser (replacing an older one) and
    // answers where the user adds the extension. Nothing for a browser it has
    // no folder for.
    std::optional<Result> connect(std::string_view appID) const;

    // Removes the host manifest this installer writes from every browser's
    // folder (the file of the host's name, or a link of that name itself).
    void disconnectAll() const;

    // The manifest text for a browser of that kind.
    std::string chromiumManifest() const;
    std::string firefoxManifest() const;

  private:
    Folders folders_;
};

} // namespace halvenmoor
