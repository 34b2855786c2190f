#include <functional>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "Halvenmoor/shell/ActivationPolicy.h"
#include "Halvenmoor/shell/MainWindow.h"
#include "Halvenmoor/shell/MenuBarPanel.h"
#include "Halvenmoor/ui/PlainButton.h"
#include "tests/support/AppScopes.h"

namespace halvenmoor {
namespace {

// Runs the application's own event loop, does `act` once it runs, and
// answers the loop's exit code: 0 when the app quit as asked, -1 when it
// was still running after a generous wait.
int runAndThen(const std::function<void()>& act) {
    QObject scope;
    QTimer::singleShot(0, &scope, act);
    QTimer::singleShot(20000, &scope, [] { QCoreApplication::exit(-1); });
    return QApplication::exec();
}

// Shows the window, makes it the active one and presses Ctrl+Q in it.
std::function<void()> pressQuitIn(QWidget& window) {
    return [&window] {
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window)) {
            ADD_FAILURE() << "the window never became active";
        }
        QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    };
}

TEST(QuitTest, TheQuitCommandsHaveThePlatformsShortcutAndTheirText) {
    MainWindow window;
    MenuBarPanel panel;
    for (QAction* action : {window.quitAction(), panel.quitAction()}) {
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
        // The platform's own bindings for Quit, where its key scheme has any.
        const QList<QKeySequence> platform = QKeySequence::keyBindings(QKeySequence::Quit);
        if (!platform.isEmpty()) {
            EXPECT_EQ(action->shortcuts(), platform);
        }
        EXPECT_EQ(action->text(), QStringLiteral("Quit Halven Moor"));
    }
    EXPECT_TRUE(window.actions().contains(window.quitAction()));
    EXPECT_TRUE(panel.quitButton()->isVisibleTo(&panel));
    EXPECT_EQ(panel.quitButton()->text(), QStringLiteral("Quit Halven Moor"));

    testing::LanguageScope arabic(AppLanguage::Choice::arabic);
    EXPECT_EQ(window.quitAction()->text(), QStringLiteral("إنهاء Halven Moor"));
    EXPECT_EQ(panel.quitButton()->text(), QStringLiteral("إنهاء Halven Moor"));
}

TEST(QuitTest, EachQuitEndsTheAppAsATerminationRequestDoes) {
    MainWindow window;
    MenuBarPanel panel;
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    const std::vector<Case> cases{
        {"Ctrl+Q in the main window", pressQuitIn(window)},
        {"Ctrl+Q in the tray panel", pressQuitIn(panel)},
        {"the tray panel's button",
         [&panel] {
             panel.show();
             panel.quitButton()->click();
         }},
    };
    for (const auto& c : cases) {
        ActivationPolicy::shared().set(ActivationPolicy::Value::regular);
        EXPECT_EQ(runAndThen(c.act), 0) << c.what;
        EXPECT_EQ(ActivationPolicy::shared().value(), ActivationPolicy::Value::accessory) << c.what;
        window.hide();
        panel.hide();
    }
    ActivationPolicy::shared().set(ActivationPolicy::Value::regular);
}

} // namespace
} // namespace halvenmoor
