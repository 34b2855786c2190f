#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "Halvenmoor/sessions/HoldToEndButton.h"
#include "Halvenmoor/sessions/SessionRing.h"

namespace halvenmoor {
namespace {

void sendKey(QWidget& widget, QEvent::Type type, int key, bool autoRepeat) {
    QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(&widget, &event);
}

TEST(HoldToEndButton, AHeldKeyKeepsHoldingThroughItsRepeats) {
    int ended = 0;
    HoldToEndButton button(30, [&] { ++ended; });
    button.show();
    button.setFocus();
    sendKey(button, QEvent::KeyPress, Qt::Key_Space, false);
    ASSERT_TRUE(button.isHolding());
    for (int i = 0; i < 150; ++i) {
        button.tick();
        // X11 repeats a held key as a release followed by a press.
        sendKey(button, QEvent::KeyRelease, Qt::Key_Space, true);
        sendKey(button, QEvent::KeyPress, Qt::Key_Space, true);
    }
    EXPECT_TRUE(button.isHolding());
    EXPECT_EQ(button.count().ticks(), 150);
    EXPECT_EQ(button.label(), QStringLiteral("Keep holding… 15s"));
    for (int i = 0; i < 149; ++i) {
        button.tick();
    }
    EXPECT_EQ(ended, 0);
    button.tick();
    EXPECT_EQ(ended, 1) << "the 300th tick of a 30-second hold ends it";
    EXPECT_FALSE(button.isHolding());
    EXPECT_EQ(button.label(), QStringLiteral("Hold to end session"));
}

TEST(HoldToEndButton, ReleaseOrLeavingEndsTheHoldAndASecondPressKeepsOne) {
    int ended = 0;
    HoldToEndButton button(10, [&] { ++ended; });
    button.show();
    QTest::mousePress(&button, Qt::LeftButton);
    sendKey(button, QEvent::KeyPress, Qt::Key_Space, false);
    for (int i = 0; i < 99; ++i) {
        button.tick();
    }
    EXPECT_EQ(button.count().ticks(), 99) << "one hold, one count";
    sendKey(button, QEvent::KeyRelease, Qt::Key_Space, false);
    EXPECT_FALSE(button.isHolding());
    EXPECT_EQ(button.count().ticks(), 0);
    button.tick();
    EXPECT_EQ(ended, 0);

    QTest::mousePress(&button, Qt::LeftButton);
    button.tick();
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&button, &out);
    EXPECT_FALSE(button.isHolding());
}

TEST(HoldToEndButton, AnAssistivePressStartsAHoldThatCompletesAndTheNextStopsIt) {
    int ended = 0;
    HoldToEndButton button(1, [&] { ++ended; });
    // What an assistive tool's press does.
    button.click();
    ASSERT_TRUE(button.isHolding());
    for (int i = 0; i < 5; ++i) {
        button.tick();
    }
    button.click();
    EXPECT_FALSE(button.isHolding());
    EXPECT_EQ(button.count().ticks(), 0);
    button.click();
    for (int i = 0; i < 10; ++i) {
        button.tick();
    }
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(button.isHolding());
    EXPECT_FALSE(button.isChecked());
}

TEST(SessionRing, RedrawsOnlyWhenItsClockTextChanges) {
    SessionRing ring(220);
    ring.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ring));
    QApplication::processEvents();
    const int before = ring.paintCount();
    // Twenty looks within one second of the clock: one new text.
    for (int i = 0; i < 20; ++i) {
        ring.setValues(0.5 + i * 0.0001, 1500 - i * 0.04, 3000);
        QApplication::processEvents();
    }
    EXPECT_EQ(ring.clockText(), QStringLiteral("25:00"));
    EXPECT_LE(ring.paintCount() - before, 1);
    ring.setValues(0.51, 1498.5, 3000);
    QApplication::processEvents();
    EXPECT_EQ(ring.clockText(), QStringLiteral("24:59"));
    EXPECT_EQ(ring.paintCount() - before, 2);
    EXPECT_TRUE(SessionRing(120).isLarge());
    EXPECT_FALSE(SessionRing(119.9).isLarge());
}

} // namespace
} // namespace halvenmoor
