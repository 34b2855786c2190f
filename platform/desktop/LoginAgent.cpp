#include "platform/desktop/LoginAgent.h"

#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>
#include <cstdlib>
#include <system_error>
#include <unistd.h>

namespace halvenmoor {

namespace {

constexpr const char* wantsFolder = "graphical-session.target.wants";

std::filesystem::path configHome() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
        return xdg;
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return std::filesystem::path(home) / ".config";
    }
    return {};
}

std::filesystem::path runtimeFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
        return runtime;
    }
    return std::filesystem::path("/run/user") / std::to_string(::getuid());
}

std::filesystem::path ownExecutable() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

QString fromPath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// One word of a systemd command line: in double quotes, with backslash,
// quote, "%" (specifiers) and "$" (variables) made literal.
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

// One argument of a desktop entry's Exec key: in double quotes with the
// reserved characters escaped, then "%" doubled and backslashes doubled
// once more for the string-value level.
QString desktopWord(const QString& text) {
    QString quoted;
    for (const QChar c : text) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') {
            quoted += u'\\';
        }
        quoted += c;
    }
    quoted.replace(u'%', QStringLiteral("%%"));
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    return u'"' + quoted + u'"';
}

std::optional<QString> writeFile(const std::filesystem::path& path, const QString& text) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    QSaveFile file(fromPath(path));
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        return QStringLiteral("Could not write %1: %2").arg(fromPath(path), file.errorString());
    }
    return std::nullopt;
}

std::optional<QString> removeFile(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::remove(path, error);
    if (error) {
        return QString::fromStdString("Could not remove " + path.string() + ": " + error.message());
    }
    return std::nullopt;
}

bool present(const std::filesystem::path& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

} // namespace

LoginAgent::Paths LoginAgent::Paths::forThisUser() {
    Paths paths;
    const auto config = configHome();
    if (!config.empty()) {
        paths.userUnitFolder = config / "systemd" / "user";
        paths.autostartFolder = config / "autostart";
    }
    paths.systemUnitFolder = "/etc/systemd/user";
    std::error_code error;
    paths.userSystemd = std::filesystem::is_directory("/run/systemd/system", error) &&
                        std::filesystem::exists(runtimeFolder() / "systemd" / "private", error);
    paths.executable = ownExecutable();
    return paths;
}

LoginAgent::LoginAgent(Paths paths, Launcher launcher)
    : paths_(std::move(paths)), launcher_(std::move(launcher)) {
    if (!launcher_) {
        launcher_ = [](const QString& program, const QStringList& arguments) {
            const QString found = QStandardPaths::findExecutable(program);
            return !found.isEmpty() && QProcess::startDetached(found, arguments);
        };
    }
}

std::filesystem::path LoginAgent::unitPath() const {
    return paths_.userUnitFolder / unitName;
}

std::filesystem::path LoginAgent::wantsLinkPath() const {
    return paths_.userUnitFolder / wantsFolder / unitName;
}

std::filesystem::path LoginAgent::autostartPath() const {
    return paths_.autostartFolder / autostartName;
}

LoginAgent::Status LoginAgent::status() const {
    if (paths_.executable.empty()) {
        return Status::notFound;
    }
    if (paths_.userSystemd) {
        return present(unitPath()) && present(wantsLinkPath()) ? Status::enabled : Status::notRegistered;
    }
    return present(autostartPath()) ? Status::enabled : Status::notRegistered;
}

std::optional<QString> LoginAgent::registerAgent() {
    if (paths_.executable.empty()) {
        return QStringLiteral("The app's own program could not be found.");
    }
    if (paths_.userSystemd) {
        if (paths_.userUnitFolder.empty()) {
            return QStringLiteral("There is no home folder for the login agent.");
        }
        if (auto failed = writeFile(unitPath(), unitText(paths_.executable))) {
            return failed;
        }
        const auto link = wantsLinkPath();
        std::error_code error;
        std::filesystem::create_directories(link.parent_path(), error);
        std::filesystem::remove(link, error);
        std::filesystem::create_symlink(std::filesystem::path("..") / unitName, link, error);
        if (error) {
            return QString::fromStdString("Could not enable the login agent: " + error.message());
        }
        return std::nullopt;
    }
    if (paths_.autostartFolder.empty()) {
        return QStringLiteral("There is no home folder for the login agent.");
    }
    return writeFile(autostartPath(), autostartText(paths_.executable));
}

std::optional<QString> LoginAgent::unregisterAgent() {
    std::optional<QString> failed;
    // Both forms, whichever was written before the session type changed.
    for (const auto& path : {wantsLinkPath(), unitPath(), autostartPath()}) {
        if (path.has_parent_path() && !path.parent_path().empty()) {
            if (auto error = removeFile(path); error && !failed) {
                failed = error;
            }
        }
    }
    return failed;
}

bool LoginAgent::keepAgentInstalled() const {
    return present(paths_.systemUnitFolder / keepUnitName);
}

bool LoginAgent::stopKeepAgent() const {
    return launcher_(QStringLiteral("systemctl"),
                     {QStringLiteral("--user"), QStringLiteral("stop"), QLatin1String(keepUnitName)});
}

std::filesystem::path LoginAgent::installPrefixOf(const std::filesystem::path& executable) {
    const auto folder = executable.parent_path();
    if (executable.empty() || folder.filename() != "bin") {
        return {};
    }
    const auto prefix = folder.parent_path();
    return present(prefix / "share" / "applications" / "com.halvenmoor.app.desktop")
               ? prefix
               : std::filesystem::path();
}

QString LoginAgent::unitText(const std::filesystem::path& executable) {
    return QStringLiteral("[Unit]\n"
                          "Description=Halven Moor, blocking in the background\n"
                          "PartOf=graphical-session.target\n"
                          "After=graphical-session.target\n"
                          "\n"
                          "[Service]\n"
                          "ExecStart=%1 --background\n"
                          "\n"
                          "[Install]\n"
                          "WantedBy=graphical-session.target\n")
        .arg(systemdWord(fromPath(executable)));
}

QString LoginAgent::autostartText(const std::filesystem::path& executable) {
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Halven Moor\n"
                          "Exec=%1 --background\n"
                          "NoDisplay=true\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(desktopWord(fromPath(executable)));
}

} // namespace halvenmoor
