// The app's tests run under a QApplication on the offscreen platform, with
// the user defaults in a private folder. The program also serves as the
// child process of some tests (ChildModes.h): "--idle [arguments...]" just
// waits for a signal, whatever its arguments.

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/Halvenmoor/ChildModes.h"

namespace halvenmoor::test {

namespace {

std::map<std::string, ChildMode>& modes() {
    static std::map<std::string, ChildMode> registered;
    return registered;
}

} // namespace

bool registerChildMode(const std::string& flag, ChildMode mode) {
    modes()[flag] = std::move(mode);
    return true;
}

std::string testProgram() {
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

} // namespace halvenmoor::test

int main(int argc, char** argv) {
    if (argc >= 2) {
        const std::string flag = argv[1];
        if (flag == "--idle") {
            while (true) {
                ::pause();
            }
        }
        const auto& modes = halvenmoor::test::modes();
        if (const auto mode = modes.find(flag); mode != modes.end()) {
            return mode->second(argc, argv);
        }
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("HalvenmoorTests"));
    QApplication::setApplicationName(QStringLiteral("AppTests"));
    QTemporaryDir defaults;
    // No test may touch the user's own data folder.
    qputenv("XDG_DATA_HOME", defaults.filePath(QStringLiteral("data")).toUtf8());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, defaults.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, defaults.path());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
