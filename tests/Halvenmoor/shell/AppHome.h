#pragma once

#include <filesystem>

#include <QDir>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace halvenmoor::test {

// A home of its own for a real app process: data, config and runtime
// folders in a temporary folder, and the environment that points the app at
// them, with no display (offscreen) and the given session bus.
class AppHome {
  public:
    AppHome() {
        const QDir root(home_.path());
        for (const char* folder : {"data/Halvenmoor", "config", "run"}) {
            root.mkpath(QLatin1String(folder));
        }
        std::filesystem::permissions(root.filePath(QStringLiteral("run")).toStdString(),
                                     std::filesystem::perms::owner_all);
        std::filesystem::permissions(data(), std::filesystem::perms::owner_all);
    }

    QString path() const { return home_.path(); }
    // The app's own data folder.
    std::filesystem::path data() const {
        return std::filesystem::path(home_.path().toStdString()) / "data" / "Halvenmoor";
    }

    QProcessEnvironment environment(const QString& busAddress) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "HALVENMOOR_RESOURCES"}) {
            environment.remove(QLatin1String(name));
        }
        const QDir root(home_.path());
        environment.insert(QStringLiteral("HOME"), root.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("run")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        return environment;
    }

  private:
    QTemporaryDir home_;
};

} // namespace halvenmoor::test
