#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include <QString>
#include <QStringList>

#include "platform/desktop/LoginAgent.h"

namespace halvenmoor {

// The login agent as an XDG autostart entry, which every desktop starts at
// login (systemd-based ones turn it into a unit of their own). The user's
// session settings may switch the entry off (Hidden, or
// X-GNOME-Autostart-enabled=false); it then counts as not registered. An
// earlier version's systemd user unit is removed whenever the agent is
// registered or unregistered, so a login never starts two agents. The
// administrator's keep agent is a systemd user unit installed machine-wide.
class XdgLoginAgent final : public LoginAgent {
  public:
    static constexpr const char* autostartName = "com.halvenmoor.background.desktop";
    // What earlier versions wrote instead of the autostart entry.
    static constexpr const char* oldUnitName = "com.halvenmoor.background.service";
    static constexpr const char* oldWantsFolder = "graphical-session.target.wants";
    static constexpr const char* keepUnitName = "com.halvenmoor.keep.service";

    struct Paths {
        std::filesystem::path autostartFolder;  // $XDG_CONFIG_HOME/autostart
        std::filesystem::path userUnitFolder;   // $XDG_CONFIG_HOME/systemd/user: earlier versions' unit
        std::filesystem::path systemUnitFolder; // /etc/systemd/user: the keep agent
        std::filesystem::path executable;       // the app's own executable; empty when unknown

        // The real folders of this user and this process.
        static Paths forThisUser();
    };

    // Starts a program with an argument vector, detached and not waited for;
    // false when it could not be started.
    using Launcher = std::function<bool(const QString& program, const QStringList& arguments)>;

    explicit XdgLoginAgent(Paths paths, Launcher launcher = {});

    const Paths& paths() const { return paths_; }

    std::filesystem::path program() const override { return paths_.executable; }
    Status status() const override;
    std::optional<QString> registerAgent() override;
    std::optional<QString> unregisterAgent() override;
    bool keepAgentInstalled() const override;
    // `systemctl --user stop com.halvenmoor.keep.service`.
    bool stopKeepAgent() override;

    // The folder the app is installed in (the one holding bin/ and share/),
    // known by the desktop entry that installing lays down beside the
    // executable; empty for an app run from anywhere else (a build folder).
    static std::filesystem::path installPrefixOf(const std::filesystem::path& executable);

    // The entry's text, quoting the executable's path for its Exec key.
    static QString autostartText(const std::filesystem::path& executable);

  private:
    std::filesystem::path autostartPath() const;
    // Earlier versions' unit and its link, when they are found.
    std::optional<QString> removeOldUnit() const;

    Paths paths_;
    Launcher launcher_;
};

} // namespace halvenmoor
