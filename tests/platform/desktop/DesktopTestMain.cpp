// The desktop adapters' tests run under a QCoreApplication, with the user
// defaults in a private folder. The program also serves as the child process
// of some tests (tests/support/ChildModes.h).

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/support/ChildModes.h"

int main(int argc, char** argv) {
    if (const auto exitCode = halvenmoor::testing::runChildMode(argc, argv)) {
        return *exitCode;
    }
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("HalvenmoorTests"));
    QCoreApplication::setApplicationName(QStringLiteral("DesktopTests"));
    QTemporaryDir defaults;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, defaults.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, defaults.path());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
