// The app's tests run under a QApplication on the offscreen platform, with
// the user defaults in a private folder. The program also serves as the
// child process of some tests (tests/support/ChildModes.h): "--idle
// [arguments...]" just waits for a signal, whatever its arguments, and
// "--background" ends at once.

#include <string>
#include <unistd.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/desktop/UserDefaults.h"
#include "tests/support/ChildModes.h"

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--idle") {
        while (true) {
            ::pause();
        }
    }
    // Standing in for the app in an installed tree, the program is started
    // as the tree's login agent too: it has nothing to do then.
    if (argc >= 2 && std::string(argv[1]) == "--background") {
        return 0;
    }
    if (const auto exitCode = halvenmoor::testing::runChildMode(argc, argv)) {
        return *exitCode;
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
    const int result = RUN_ALL_TESTS();
    // The user defaults live until the program exits and would write what
    // they still hold then, into this folder made again after it is gone.
    halvenmoor::userDefaults().sync();
    return result;
}
