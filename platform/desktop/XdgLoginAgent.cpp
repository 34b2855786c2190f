#include "platform/desktop/XdgLoginAgent.h"

#include <cstdlib>
#include <system_error>

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include "HalvenmoorCore/support/AppInstance.h"
#include "HalvenmoorCore/support/PrivateFolder.h"
#include "HalvenmoorCore/support/Resources.h"
#include "HalvenmoorCore/support/SecureWrite.h"
#include "platform/DesktopEntry.h"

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

std::optional<QString> writeFile(const std::filesystem::path& path, const QString& text) {
    const auto failed = [&path](std::error_code error) {
        return QStringLiteral("Could not write %1: %2")
            .arg(fromPath(path), QString::fromStdString(error.message()));
    };
    if (const auto error = makePrivateFolder(containingFolder(path))) {
        return failed(error);
    }
    if (const auto failure = writeSecurely(text.toStdString(), path)) {
        return failed(failure->code);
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

XdgLoginAgent::Paths XdgLoginAgent::Paths::forThisUser() {
    Paths paths;
    const auto config = configHome();
    if (!config.empty()) {
        paths.autostartFolder = config / "autostart";
        paths.userUnitFolder = config / "systemd" / "user";
    }
    paths.systemUnitFolder = "/etc/systemd/user";
    paths.executable = executablePath();
    return paths;
}

XdgLoginAgent::XdgLoginAgent(Paths paths, Launcher launcher)
    : paths_(std::move(paths)), launcher_(std::move(launcher)) {
    if (!launcher_) {
        launcher_ = [](const QString& program, const QStringList& arguments) {
            const QString found = QStandardPaths::findExecutable(program);
            return !found.isEmpty() && QProcess::startDetached(found, arguments);
        };
    }
}

std::filesystem::path XdgLoginAgent::autostartPath() const {
    return paths_.autostartFolder.empty() ? std::filesystem::path() : paths_.autostartFolder / autostartName;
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
    return Status::enabled;
}

std::optional<QString> XdgLoginAgent::registerAgent() {
    if (paths_.executable.empty()) {
        return QStringLiteral("The app's own program could not be found.");
    }
    if (paths_.autostartFolder.empty()) {
        return QStringLiteral("There is no home folder for the login agent.");
    }
    if (auto failed = writeFile(autostartPath(), autostartText(paths_.executable))) {
        return failed;
    }
    return removeOldUnit();
}

std::optional<QString> XdgLoginAgent::unregisterAgent() {
    std::optional<QString> failed;
    if (!paths_.autostartFolder.empty()) {
        failed = removeFile(autostartPath());
    }
    if (auto old = removeOldUnit(); old && !failed) {
        failed = old;
    }
    return failed;
}

std::optional<QString> XdgLoginAgent::removeOldUnit() const {
    if (paths_.userUnitFolder.empty()) {
        return std::nullopt;
    }
    std::optional<QString> failed;
    for (const auto& path :
         {paths_.userUnitFolder / oldWantsFolder / oldUnitName, paths_.userUnitFolder / oldUnitName}) {
        if (auto error = removeFile(path); error && !failed) {
            failed = error;
        }
    }
    return failed;
}

bool XdgLoginAgent::keepAgentInstalled() const {
    return present(paths_.systemUnitFolder / keepUnitName);
}

bool XdgLoginAgent::stopKeepAgent() {
    return launcher_(QStringLiteral("systemctl"),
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

QString XdgLoginAgent::autostartText(const std::filesystem::path& executable) {
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Halven Moor\n"
                          "Exec=%1 %2\n"
                          "NoDisplay=true\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(QString::fromStdString(DesktopEntry::execWord(executable.string())),
             QString::fromLatin1(backgroundSwitch.data(), qsizetype(backgroundSwitch.size())));
}

} // namespace halvenmoor
