#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "platform/ProcessTable.h"
#include "platform/desktop/LoginAgent.h"

namespace halvenmoor {

// The login agent. Registered means running: registering starts the agent
// at once as well as at login, and it waits on the instance lock until the
// windowed app has quit, then carries on blocking.
//
// At login every desktop starts the XDG autostart entry. Where the session
// has a systemd user manager, the app has the manager run the agent as the
// user unit com.halvenmoor.background.service, which restarts it whenever it
// ends; an agent started by the entry hands itself over to that unit
// (startUnitInstead()), so a login never starts two agents. The unit is
// wanted by no target: several desktops never start the graphical session's
// target, and one started before the desktop would have no display. Without
// a user manager the agent is a plain process, started detached.
//
// The user's session settings may switch the entry off (Hidden, or
// X-GNOME-Autostart-enabled=false); it then counts as not registered. The
// administrator's keep agent is a systemd user unit installed machine-wide.
class XdgLoginAgent final : public LoginAgent {
  public:
    static constexpr const char* autostartName = "com.halvenmoor.background.desktop";
    static constexpr const char* unitName = "com.halvenmoor.background.service";
    // The display and session the unit's agent is given, in the runtime folder.
    static constexpr const char* environmentName = "com.halvenmoor.background.env";
    // Where earlier versions linked the unit from.
    static constexpr const char* oldWantsFolder = "graphical-session.target.wants";
    static constexpr const char* keepUnitName = "com.halvenmoor.keep.service";

    struct Paths {
        std::filesystem::path autostartFolder;  // $XDG_CONFIG_HOME/autostart
        std::filesystem::path userUnitFolder;   // $XDG_CONFIG_HOME/systemd/user
        std::filesystem::path systemUnitFolder; // /etc/systemd/user: the keep agent
        std::filesystem::path runtimeFolder;    // $XDG_RUNTIME_DIR; empty when there is none
        std::filesystem::path executable;       // the app's own executable; empty when unknown
        // The session has a systemd user manager this process can reach.
        bool userSystemd = false;

        // The real folders of this user and this process.
        static Paths forThisUser();
    };

    // Starts a program with an argument vector, detached and not waited for;
    // false when it could not be started.
    using Launcher = std::function<bool(const QString& program, const QStringList& arguments)>;

    // How the agent reaches the system. An empty member is the system's own.
    struct System {
        // Runs a program found on the PATH and waits for its end: its exit
        // code, -1 when it didn't start or didn't exit normally.
        std::function<int(const QString& program, const QStringList& arguments)> run;
        Launcher startDetached;
        // The running agents of an executable: its processes of this user
        // started with the background switch, other than this process.
        std::function<std::vector<ProcessIdentity>(const std::filesystem::path& executable)> agents;
        // Asks one of them to quit (SIGTERM).
        std::function<void(const ProcessIdentity& process)> stop;
        // This process is the unit's own agent.
        std::function<bool()> insideUnit;
    };

    explicit XdgLoginAgent(Paths paths, System system = {});

    const Paths& paths() const { return paths_; }

    std::filesystem::path program() const override { return paths_.executable; }
    Status status() const override;
    // Writes the entry (and the unit), then starts the agent unless one runs.
    std::optional<LoginAgentError> registerAgent() override;
    // Removes what registering wrote and stops the agent, unless this very
    // process is the agent: it then ends when the user quits it.
    std::optional<LoginAgentError> unregisterAgent() override;
    // The unit's own agent starts nothing: the manager starts it again.
    std::optional<LoginAgentError> startAgent() override;
    // With a user manager: its unit restarts the agent (Restart=always).
    bool restartedBySystem() const override { return paths_.userSystemd; }
    bool keepAgentInstalled() const override;
    // `systemctl --user stop com.halvenmoor.keep.service`.
    bool stopKeepAgent() override;

    // Called by an agent as it starts, before it waits on the instance lock:
    // where the unit is registered and this isn't the unit's own process,
    // starts the unit with this process's display and session, and answers
    // whether it now runs (this process then has nothing left to do).
    bool startUnitInstead() const;

    // The folder the app is installed in (the one holding bin/ and share/),
    // known by the desktop entry that installing lays down beside the
    // executable; empty for an app run from anywhere else (a build folder).
    static std::filesystem::path installPrefixOf(const std::filesystem::path& executable);

    // The entry's text, quoting the executable's path for its Exec key.
    static QString autostartText(const std::filesystem::path& executable);
    // The unit's text, quoting the executable's path for ExecStart.
    static QString unitText(const std::filesystem::path& executable);
    // An environment file setting the variables given as name and value;
    // a value holding a line break is left out.
    static QString environmentText(const std::vector<std::pair<QString, QString>>& variables);

  private:
    std::filesystem::path autostartPath() const;
    std::filesystem::path unitPath() const;
    std::filesystem::path environmentPath() const;
    // `systemctl --user` with the arguments; false when it failed.
    bool systemctl(const QStringList& arguments) const;
    // The display and session of this process, for the unit.
    std::optional<LoginAgentError> writeEnvironment() const;

    Paths paths_;
    System system_;
};

} // namespace halvenmoor
