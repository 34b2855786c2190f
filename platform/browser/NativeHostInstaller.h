#pragma once

// Connecting a browser on Linux: the browser may start the bridge only when a
// native-messaging host manifest in its per-user folder names it, and the
// manifest lets only the companion extension use it. The installer writes that
// manifest for each browser it is given and tells the app what the user still
// has to do once (add the extension in that browser), for it to word.
//
// A Chromium-family browser reads a user's host manifests from inside its
// user-data folder, so a copy started with a profile of its own
// (--user-data-dir) needs the manifest in that folder too. The command line
// is anyone's to write: the installer writes only into a folder that is the
// user's own, that the running copy itself holds (its SingletonLock names
// that very process), and only its NativeMessagingHosts folder in there.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
        std::filesystem::path home;         // $HOME
        std::filesystem::path configHome;   // $XDG_CONFIG_HOME, else ~/.config
        std::filesystem::path bridge;       // the installed halvenmoor-bridge
        std::filesystem::path extensions;   // holds chromium/ and firefox/
        std::uint32_t user = currentUser(); // who must own a profile folder written into

        static std::uint32_t currentUser();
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
            // folder: couldn't be made; file: couldn't be written; profile:
            // a running copy's user-data folder was left alone.
            enum class Kind { folder, file, profile } kind = Kind::folder;
            std::filesystem::path path; // the folder or file that failed
            std::string reason;         // the system's own message
            // Why a folder was left alone on purpose: it isn't the user's,
            // others may write to it, it is the root folder, or the running
            // copy doesn't hold it (it isn't there, or another copy holds
            // it). None when the system's message says it.
            enum class Refusal { none, notYours, othersCanWrite, root, notHeld } refusal = Refusal::none;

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

    // Whether the user connected that browser: its own folder holds the
    // host manifest (a file, not a link).
    bool isConnected(std::string_view appID) const;

    // One running copy of a browser: its main process, its command line and
    // the folder it works in (where a relative folder on the command line
    // starts).
    struct Copy {
        std::int32_t pid = 0;
        std::vector<std::string> arguments;
        std::filesystem::path workingFolder;
    };

    // The user-data folders the copy's command line may name with
    // --user-data-dir (or -user-data-dir) before any "--", the last switch
    // first, as the browser reads its command line: one each, or, when the
    // browser has rewritten its command line into one line joined by spaces
    // (as Chromium does once it runs), every reading of a value that spaces
    // may have cut. An empty value stands for the browser's own folder. None
    // when it names none.
    static std::vector<std::string> userDataArguments(const std::vector<std::string>& arguments);

    // What setting up one running copy came to.
    struct CopyResult {
        enum class Outcome {
            written,       // its user-data folder holds the manifest now
            defaultFolder, // it reads the browser's own folder, which connect() writes
            notYet,        // no folder it names is there and held by it yet: ask again
            refused,       // what it names, or the folder it holds, is left alone
            failed,        // the manifest couldn't be written
        };
        Outcome outcome = Outcome::defaultFolder;
        std::filesystem::path folder;           // the user-data folder looked at
        std::optional<Result::Failure> failure; // for refused and failed
    };

    // Writes the host manifest into the user-data folder that the copy of
    // that browser names on its command line, resolved as the browser
    // resolves it (against its working folder, links followed to the real
    // folder). Only into the folder whose SingletonLock names this copy's
    // process, and only when that folder is a folder owned by this user that
    // nobody else can write to; only into a NativeMessagingHosts inside it
    // that is a real folder of this user's (made when missing). A name with
    // control characters, or one that comes to the root, is refused.
    CopyResult connectCopy(std::string_view appID, const Copy& copy) const;

    // The profile folder the copy of that browser holds: the user-data
    // folder its command line names (the browser's own folder when it names
    // none), resolved as connectCopy() resolves it, whose SingletonLock names
    // this copy's process. None for a browser of another family, or while no
    // folder it names is held by it.
    std::optional<std::filesystem::path> profileFolder(std::string_view appID, const Copy& copy) const;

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
