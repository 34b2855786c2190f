#include "Halvenmoor/locks/NoPasteTextField.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "Halvenmoor/locks/LeaveWatcher.h"
#include "Halvenmoor/look/Typography.h"

namespace halvenmoor {
namespace {

TEST(NoPasteTextFieldTest, TakesAChangeThatAddsAtMostOneCharacter) {
    struct Case {
        const char* before;
        const char* after;
        bool taken;
    };
    const Case cases[] = {
        {"", "a", true},
        {"ab", "abcd", false},
        {"abc", "", true},                              // all selected and deleted
        {"abcd", "aXd", true},                          // two selected, one typed in their place
        {"", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", true}, // an emoji with its skin tone is one
        {"", "e\xCC\x81", true},                        // a letter with a combining mark is one
        {"a", "a\xF0\x9F\x91\x8D\xF0\x9F\x91\x8D", false},
        {"", "ab", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NoPasteTextField::takesChange(c.before, c.after), c.taken) << c.before << " -> " << c.after;
    }
}

class NoPasteTextFieldWidgetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // One character: only refusing the route keeps it out, not the
        // rule against changes that add several.
        QApplication::clipboard()->setText(QStringLiteral("P"));
        window.resize(300, 60);
        auto* column = new QVBoxLayout(&window);
        field = new NoPasteTextField(QStringLiteral("Type the code"));
        column->addWidget(field);
        window.show();
        field->setFocus();
        typed = std::make_unique<QSignalSpy>(field, &NoPasteTextField::typedChanged);
    }

    QWidget window;
    NoPasteTextField* field = nullptr;
    std::unique_ptr<QSignalSpy> typed;
};

TEST_F(NoPasteTextFieldWidgetTest, TakesTypingKeyByKeyAndAClearFromOutside) {
    QTest::keyClicks(field, QStringLiteral("ab3"));
    EXPECT_EQ(field->typed(), QStringLiteral("ab3"));
    EXPECT_EQ(typed->count(), 3);
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->typed(), QStringLiteral("ab"));
    field->setTyped(QString());
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(field->typed(), QString());
    EXPECT_EQ(field->layoutDirection(), Qt::LeftToRight);
}

// A monospaced font spaces the placeholder's words out letter by letter.
TEST_F(NoPasteTextFieldWidgetTest, ThePlaceholderIsInTheWordsFontAndTheTypingInTheCodeFont) {
    const QStringList words = systemFont(13).families();
    const QStringList code = monospacedFont(13).families();
    ASSERT_NE(words, code);
    EXPECT_EQ(field->font().families(), words);
    QTest::keyClicks(field, QStringLiteral("k"));
    EXPECT_EQ(field->font().families(), code);
    field->setTyped(QString());
    EXPECT_EQ(field->font().families(), words);
}

TEST_F(NoPasteTextFieldWidgetTest, RefusesEveryPasteRoute) {
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(field->text(), QString()) << "paste shortcuts";

    QApplication::clipboard()->setText(QStringLiteral("PASTED"));
    field->paste();
    EXPECT_EQ(field->text(), QString()) << "the paste action itself adds more than one character";

    QMimeData dropped;
    dropped.setText(QStringLiteral("D"));
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field, &drop);
    EXPECT_EQ(field->text(), QString()) << "drop";
    EXPECT_FALSE(field->acceptDrops());

    if (QApplication::clipboard()->supportsSelection()) {
        QApplication::clipboard()->setText(QStringLiteral("S"), QClipboard::Selection);
    }
    QTest::mouseClick(field, Qt::MiddleButton);
    EXPECT_EQ(field->text(), QString()) << "middle click";

    QInputMethodEvent several;
    several.setCommitString(QStringLiteral("COMMIT"));
    QApplication::sendEvent(field, &several);
    EXPECT_EQ(field->text(), QString()) << "an input method committing several characters";
    QInputMethodEvent one;
    one.setCommitString(QStringLiteral("\u00E9"));
    QApplication::sendEvent(field, &one);
    EXPECT_EQ(field->typed(), QStringLiteral("\u00E9")) << "one committed character is typing";
}

TEST_F(NoPasteTextFieldWidgetTest, RefusesCopyCutUndoAndTheContextMenu) {
    QTest::keyClicks(field, QStringLiteral("ab"));
    field->selectAll();
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Insert, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("P"));
    EXPECT_EQ(field->text(), QStringLiteral("ab"));

    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->typed(), QStringLiteral("a")) << "undo";
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(field, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(field->typed(), QStringLiteral("a")) << "redo";

    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), field->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(field, &menu);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST(LeaveWatcherTest, TellsEachLeaveOfItsShownWindowOnly) {
    QWidget first;
    QWidget second;
    auto* watched = new QWidget(&first);
    LeaveWatcher watcher(watched);
    QSignalSpy left(&watcher, &LeaveWatcher::left);

    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&first, &deactivate);
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(left.count(), 0) << "a window not shown tells nothing";

    first.show();
    QApplication::sendEvent(&first, &deactivate);
    EXPECT_EQ(left.count(), 1);
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(left.count(), 2);
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(left.count(), 2);

    second.show();
    watched->setParent(&second);
    QApplication::sendEvent(&first, &deactivate);
    EXPECT_EQ(left.count(), 2) << "the old window no longer counts";
    QApplication::sendEvent(&second, &deactivate);
    EXPECT_EQ(left.count(), 3);
}

} // namespace
} // namespace halvenmoor
