#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <QDir>
#include <QLatin1String>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace halvenmoor::testing {

// The environment of a program a test starts in a temporary home: HOME and
// the data and config folders there (data/ and config/), its own runtime
// folder and session bus, and no display of the user's.
inline QProcessEnvironment homeEnvironment(const QString& home, const QString& runtime,
                                           const QString& busAddress) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        environment.remove(QLatin1String(name));
    }
    const QDir root(home);
    environment.insert(QStringLiteral("HOME"), root.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    return environment;
}

// The environment of the app started by a test in a temporary home: its
// folders there, offscreen, and no session bus or display of the user's.
// The home holds the folders data/, none/, config/ and run/.
inline QProcessEnvironment appHomeEnvironment(const std::filesystem::path& home) {
    const QDir root(QString::fromStdString(home.string()));
    QProcessEnvironment environment = homeEnvironment(root.path(), root.filePath(QStringLiteral("run")),
                                                      QStringLiteral("unix:path=/nonexistent/bus"));
    environment.insert(QStringLiteral("XDG_DATA_DIRS"), root.filePath(QStringLiteral("none")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

// Settings of a user past the first run, so neither the onboarding nor the
// tour covers the screens a test presses.
inline void writePastFirstRun(const std::filesystem::path& home) {
    std::filesystem::create_directories(home / "config" / "Halvenmoor");
    std::ofstream(home / "config" / "Halvenmoor" / "Halvenmoor.conf")
        << "[General]\nonboardingComplete=true\ntourSeen=true\n";
}

// How a program a test ran ended: its exit code (-1 when it didn't start,
// crashed or outlived its limit) and what it wrote on standard output.
struct ProgramEnd {
    int exitCode = -1;
    std::string output;
};

// Runs a program to its end, its errors passed on to the test's own, and
// kills it once `limit` has passed.
inline ProgramEnd runToItsEnd(const QString& program, const QStringList& arguments,
                              const QProcessEnvironment& environment, std::chrono::milliseconds limit) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForStarted(10000) || !process.waitForFinished(static_cast<int>(limit.count())) ||
        process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished(10000);
        return {};
    }
    return {process.exitCode(), process.readAllStandardOutput().toStdString()};
}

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
        const QDir root(home_.path());
        QProcessEnvironment environment =
            homeEnvironment(root.path(), root.filePath(QStringLiteral("run")), busAddress);
        environment.remove(QStringLiteral("HALVENMOOR_RESOURCES"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return environment;
    }

  private:
    QTemporaryDir home_;
};

} // namespace halvenmoor::testing
