#include "platform/desktop/XdgLoginAgent.h"

#include <csignal>
#include <cstdlib>
#include <system_error>

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include "HalvenmoorCore/support/AppInstance.h"
#include "HalvenmoorCore/support/FileRead.h"
#include "HalvenmoorCore/support/PrivateFolder.h"
#include "HalvenmoorCore/support/Resources.h"
#include "HalvenmoorCore/support/SecureWrite.h"
#include "platform/CommandRunner.h"
#include "platform/DesktopEntry.h"
#include "platform/LaunchMode.h"
#include "platform/LinuxProcessSignaller.h"

namespace halvenmoor {

namespace {

std::filesystem::path configHome() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
        return xdg;
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return std::filesystem::path(home) / ".config";
    }
    return {};
}

QString fromPath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

using ErrorKind = LoginAgentError::Kind;

LoginAgentError failure(ErrorKind kind) {
    return LoginAgentError{kind, {}, {}};
}

std::optional<LoginAgentError> writeFile(const std::filesystem::path& path, const QString& text) {
    const auto failed = [&path](std::error_code error) {
        return LoginAgentError{ErrorKind::notWritten, path, error.message()};
    };
    if (const auto error = makePrivateFolder(containingFolder(path))) {
        return failed(error);
    }
    if (const auto unwritten = writeSecurely(text.toStdString(), path)) {
        return failed(unwritten->code);
    }
    return std::nullopt;
}

std::optional<LoginAgentError> removeFile(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::remove(path, error);
    if (error) {
        return LoginAgentError{ErrorKind::notRemoved, path, error.message()};
    }
    return std::nullopt;
}

bool present(const std::filesystem::path& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// What the unit's agent needs of the session that starts it: the display,
// the desktop, and where the app keeps its files.
constexpr const char* sessionVariables[] = {
    "DISPLAY",
    "WAYLAND_DISPLAY",
    "XAUTHORITY",
    "XDG_SESSION_TYPE",
    "XDG_CURRENT_DESKTOP",
    "DESKTOP_SESSION",
    "XDG_DATA_HOME",
    "XDG_CONFIG_HOME",
    "XDG_DATA_DIRS",
    "XDG_CONFIG_DIRS",
    "QT_QPA_PLATFORM",
    "QT_SCALE_FACTOR",
    "QT_QPA_PLATFORMTHEME",
    "DBUS_SESSION_BUS_ADDRESS",
};

QString backgroundWord() {
    return QString::fromLatin1(backgroundSwitch.data(), qsizetype(backgroundSwitch.size()));
}

// Whether this process runs in the unit's own control group.
bool insideUnitNamed(std::string_view unit) {
    const auto text = readFile("/proc/self/cgroup");
    if (!text) {
        return false;
    }
    const std::string suffix = "/" + std::string(unit);
    std::string_view rest = *text;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        if (line.size() >= suffix.size() && line.substr(line.size() - suffix.size()) == suffix) {
            return true;
        }
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return false;
}

// One word of a systemd command line: in double quotes, with backslash and
// quote escaped, and "%" (specifiers) and "$" (variables) made literal.
QString systemdWord(const QString& text) {
    QString quoted;
    for (const QChar c : text) {
        if (c == u'\\' || c == u'"') {
            quoted += u'\\';
            quoted += c;
        } else if (c == u'%') {
            quoted += QStringLiteral("%%");
        } else if (c == u'$') {
            quoted += QStringLiteral("$$");
        } else {
            quoted += c;
        }
    }
    return u'"' + quoted + u'"';
}

} // namespace

XdgLoginAgent::Paths XdgLoginAgent::Paths::forThisUser() {
    Paths paths;
    const auto config = configHome();
    if (!config.empty()) {
        paths.autostartFolder = config / "autostart";
        paths.userUnitFolder = config / "systemd" / "user";
    }
    paths.systemUnitFolder = "/etc/systemd/user";
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
        paths.runtimeFolder = runtime;
    }
    // systemd runs the machine and this user's manager listens on its
    // private socket: `systemctl --user` reaches it.
    std::error_code error;
    paths.userSystemd = !paths.runtimeFolder.empty() &&
                        std::filesystem::is_directory("/run/systemd/system", error) &&
                        std::filesystem::is_socket(paths.runtimeFolder / "systemd" / "private", error);
    paths.executable = executablePath();
    return paths;
}

XdgLoginAgent::XdgLoginAgent(Paths paths, System system)
    : paths_(std::move(paths)), system_(std::move(system)) {
    if (!system_.run) {
        system_.run = [](const QString& program, const QStringList& arguments) {
            const QString found = QStandardPaths::findExecutable(program);
            if (found.isEmpty()) {
                return -1;
            }
            std::vector<std::string> argv{found.toStdString()};
            for (const QString& argument : arguments) {
                argv.push_back(argument.toStdString());
            }
            return SpawnCommandRunner().run(argv).exitStatus;
        };
    }
    if (!system_.startDetached) {
        system_.startDetached = [](const QString& program, const QStringList& arguments) {
            const QString found = QStandardPaths::findExecutable(program);
            return !found.isEmpty() && QProcess::startDetached(found, arguments);
        };
    }
    if (!system_.agents) {
        system_.agents = [](const std::filesystem::path& executable) {
            return runningCopies(executable, LaunchKind::agent);
        };
    }
    if (!system_.stop) {
        system_.stop = [](const ProcessIdentity& process) {
            LinuxProcessSignaller().signal(process, SIGTERM);
        };
    }
    if (!system_.insideUnit) {
        system_.insideUnit = [] { return insideUnitNamed(unitName); };
    }
}

std::filesystem::path XdgLoginAgent::autostartPath() const {
    return paths_.autostartFolder.empty() ? std::filesystem::path() : paths_.autostartFolder / autostartName;
}

std::filesystem::path XdgLoginAgent::unitPath() const {
    return paths_.userUnitFolder.empty() ? std::filesystem::path() : paths_.userUnitFolder / unitName;
}

std::filesystem::path XdgLoginAgent::environmentPath() const {
    return paths_.runtimeFolder.empty() ? std::filesystem::path() : paths_.runtimeFolder / environmentName;
}

bool XdgLoginAgent::systemctl(const QStringList& arguments) const {
    return system_.run(QStringLiteral("systemctl"), QStringList{QStringLiteral("--user")} + arguments) == 0;
}

LoginAgent::Status XdgLoginAgent::status() const {
    if (paths_.executable.empty()) {
        return Status::notFound;
    }
    const auto path = autostartPath();
    if (!present(path)) {
        return Status::notRegistered;
    }
    // Switched off in the session's settings: the desktop won't start it.
    const auto text = readFile(path);
    const auto group = text ? DesktopEntry::readGroup(*text) : std::nullopt;
    if (!group) {
        return Status::notRegistered;
    }
    const auto value = [&group](const char* key) {
        const auto found = group->find(key);
        return found == group->end() ? std::string() : found->second;
    };
    if (value("Hidden") == "true" || value("X-GNOME-Autostart-enabled") == "false") {
        return Status::notRegistered;
    }
    // The entry alone would start an agent the manager doesn't keep.
    if (paths_.userSystemd && !present(unitPath())) {
        return Status::notRegistered;
    }
    return Status::enabled;
}

std::optional<LoginAgentError> XdgLoginAgent::registerAgent() {
    if (paths_.executable.empty()) {
        return failure(ErrorKind::programNotFound);
    }
    if (paths_.autostartFolder.empty() || (paths_.userSystemd && paths_.userUnitFolder.empty())) {
        return failure(ErrorKind::noHomeFolder);
    }
    if (auto failed = writeFile(autostartPath(), autostartText(paths_.executable))) {
        return failed;
    }
    if (!paths_.userUnitFolder.empty()) {
        // An earlier version's link would start the unit a second way.
        if (auto failed = removeFile(paths_.userUnitFolder / oldWantsFolder / unitName)) {
            return failed;
        }
    }
    if (paths_.userSystemd) {
        if (auto failed = writeFile(unitPath(), unitText(paths_.executable))) {
            return failed;
        }
        if (!systemctl({QStringLiteral("daemon-reload")})) {
            return failure(ErrorKind::unitNotRead);
        }
    }
    return startAgent();
}

std::optional<LoginAgentError> XdgLoginAgent::startAgent() {
    if (paths_.executable.empty()) {
        return failure(ErrorKind::programNotFound);
    }
    if (paths_.userSystemd) {
        if (system_.insideUnit()) {
            return std::nullopt;
        }
        if (auto failed = writeEnvironment()) {
            return failed;
        }
        // Starting a unit that runs already changes nothing.
        if (!systemctl({QStringLiteral("start"), QLatin1String(unitName)})) {
            return failure(ErrorKind::notStarted);
        }
        return std::nullopt;
    }
    if (!system_.agents(paths_.executable).empty()) {
        return std::nullopt;
    }
    if (!system_.startDetached(fromPath(paths_.executable), {backgroundWord()})) {
        return failure(ErrorKind::startsAtNextLogin);
    }
    return std::nullopt;
}

std::optional<LoginAgentError> XdgLoginAgent::unregisterAgent() {
    std::optional<LoginAgentError> failed;
    const auto keep = [&failed](std::optional<LoginAgentError> error) {
        if (error && !failed) {
            failed = std::move(error);
        }
    };
    if (!paths_.autostartFolder.empty()) {
        keep(removeFile(autostartPath()));
    }
    // A unit that was never written has nothing to stop.
    if (paths_.userSystemd && present(unitPath()) && !system_.insideUnit() &&
        !systemctl({QStringLiteral("stop"), QLatin1String(unitName)})) {
        keep(failure(ErrorKind::notStopped));
    }
    if (!paths_.userUnitFolder.empty()) {
        keep(removeFile(paths_.userUnitFolder / oldWantsFolder / unitName));
        keep(removeFile(unitPath()));
    }
    if (!paths_.runtimeFolder.empty()) {
        keep(removeFile(environmentPath()));
    }
    if (paths_.userSystemd) {
        // The unit's agent that runs this code is forgotten as it ends,
        // not started again.
        systemctl({QStringLiteral("daemon-reload")});
    }
    // Plain agents, and one of the unit's a manager lost track of.
    if (!paths_.executable.empty()) {
        for (const auto& agent : system_.agents(paths_.executable)) {
            system_.stop(agent);
        }
    }
    return failed;
}

bool XdgLoginAgent::startUnitInstead() const {
    if (!paths_.userSystemd || !present(unitPath()) || system_.insideUnit()) {
        return false;
    }
    return !writeEnvironment() && systemctl({QStringLiteral("start"), QLatin1String(unitName)});
}

std::optional<LoginAgentError> XdgLoginAgent::writeEnvironment() const {
    if (paths_.runtimeFolder.empty()) {
        return std::nullopt; // the unit then runs with the manager's own
    }
    std::vector<std::pair<QString, QString>> variables;
    for (const char* name : sessionVariables) {
        if (const char* value = std::getenv(name); value != nullptr) {
            variables.emplace_back(QLatin1String(name), QString::fromLocal8Bit(value));
        }
    }
    return writeFile(environmentPath(), environmentText(variables));
}

bool XdgLoginAgent::keepAgentInstalled() const {
    return present(paths_.systemUnitFolder / keepUnitName);
}

bool XdgLoginAgent::stopKeepAgent() {
    return system_.startDetached(
        QStringLiteral("systemctl"),
        {QStringLiteral("--user"), QStringLiteral("stop"), QLatin1String(keepUnitName)});
}

std::filesystem::path XdgLoginAgent::installPrefixOf(const std::filesystem::path& executable) {
    const auto folder = executable.parent_path();
    if (executable.empty() || folder.filename() != "bin") {
        return {};
    }
    const auto prefix = folder.parent_path();
    return present(prefix / "share" / "applications" / "com.halvenmoor.app.desktop")
               ? prefix
               : std::filesystem::path();
}

QString XdgLoginAgent::unitText(const std::filesystem::path& executable) {
    // Started by the app, never by a target (see the class comment), and
    // started again a second after it ends, however it ended: a blocker
    // that quits or is killed comes back while it is registered. The
    // manager's usual start limit stays: an agent left without a display
    // (a lingering manager after logout) gives up instead of failing on.
    return QStringLiteral("[Unit]\n"
                          "Description=Halven Moor, blocking in the background\n"
                          "\n"
                          "[Service]\n"
                          "ExecStart=%1 %2\n"
                          "EnvironmentFile=-%t/%3\n"
                          "Restart=always\n"
                          "RestartSec=1\n")
        .arg(systemdWord(fromPath(executable)), backgroundWord(), QLatin1String(environmentName));
}

QString XdgLoginAgent::environmentText(const std::vector<std::pair<QString, QString>>& variables) {
    QString text;
    for (const auto& [name, value] : variables) {
        if (value.contains(u'\n') || value.contains(u'\r')) {
            continue;
        }
        QString quoted;
        for (const QChar c : value) {
            if (c == u'\\' || c == u'"' || c == u'$' || c == u'`') {
                quoted += u'\\';
            }
            quoted += c;
        }
        text += name + QStringLiteral("=\"") + quoted + QStringLiteral("\"\n");
    }
    return text;
}

QString XdgLoginAgent::autostartText(const std::filesystem::path& executable) {
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Halven Moor\n"
                          "Exec=%1 %2\n"
                          "NoDisplay=true\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(QString::fromStdString(DesktopEntry::execWord(executable.string())), backgroundWord());
}

} // namespace halvenmoor
