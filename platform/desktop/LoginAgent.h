#pragma once

#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <optional>

namespace halvenmoor {

// The app's own login agent: a systemd user unit that starts the app's
// executable with "--background" when the graphical session starts, or an
// XDG autostart entry where the user has no systemd manager. Also finds the
// administrator's keep agent, a user unit installed machine-wide.
class LoginAgent {
  public:
    static constexpr const char* unitName = "com.halvenmoor.background.service";
    static constexpr const char* autostartName = "com.halvenmoor.background.desktop";
    static constexpr const char* keepUnitName = "com.halvenmoor.keep.service";

    struct Paths {
        std::filesystem::path userUnitFolder;   // $XDG_CONFIG_HOME/systemd/user
        std::filesystem::path autostartFolder;  // $XDG_CONFIG_HOME/autostart
        std::filesystem::path systemUnitFolder; // /etc/systemd/user: the keep agent
        bool userSystemd = false;               // a systemd user manager runs for this user
        std::filesystem::path executable;       // the app's own executable; empty when unknown

        // The real folders of this user and this process.
        static Paths forThisUser();
    };

    enum class Status { notRegistered = 0, enabled = 1, requiresApproval = 2, notFound = 3 };

    // Starts a program with an argument vector, detached and not waited for;
    // false when it could not be started.
    using Launcher = std::function<bool(const QString& program, const QStringList& arguments)>;

    explicit LoginAgent(Paths paths, Launcher launcher = {});

    const Paths& paths() const { return paths_; }

    Status status() const;
    // Writes the unit (and its link into graphical-session.target.wants) or
    // the autostart entry. On failure, the reason as a sentence.
    std::optional<QString> registerAgent();
    // Removes them; a missing file is no error.
    std::optional<QString> unregisterAgent();

    bool keepAgentInstalled() const;
    // `systemctl --user stop com.halvenmoor.keep.service`, not waited for.
    bool stopKeepAgent() const;

    // The folder the app is installed in (the one holding bin/ and share/),
    // known by the desktop entry that installing lays down beside the
    // executable; empty for an app run from anywhere else (a build folder).
    static std::filesystem::path installPrefixOf(const std::filesystem::path& executable);

    // The files' texts, quoting the executable's path for their formats.
    static QString unitText(const std::filesystem::path& executable);
    static QString autostartText(const std::filesystem::path& executable);

  private:
    std::filesystem::path unitPath() const;
    std::filesystem::path wantsLinkPath() const;
    std::filesystem::path autostartPath() const;

    Paths paths_;
    Launcher launcher_;
};

} // namespace halvenmoor
