// The update framework's tests run under a QCoreApplication: the feed and
// the archives travel through Qt's network access.

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "tests/support/ChildModes.h"

int main(int argc, char** argv) {
    if (const auto exitCode = halvenmoor::testing::runChildMode(argc, argv)) {
        return *exitCode;
    }
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
