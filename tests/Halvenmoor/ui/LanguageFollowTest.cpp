// The screen check for texts left in the other language: what it reads of a
// screen and what it takes for either language.

#include "tests/Halvenmoor/ui/LanguageFollow.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "Halvenmoor/text/Localized.h"
#include "tests/support/AppScopes.h"

namespace halvenmoor {
namespace {

using Choice = AppLanguage::Choice;

std::vector<testing::ShownText> one(const QString& text) {
    return {{QStringLiteral("label"), text}};
}

QString arabic(const char* key, std::initializer_list<TextArgument> arguments = {}) {
    testing::LanguageScope scope(Choice::arabic);
    return localized(QString::fromUtf8(key), arguments);
}

TEST(LanguageFollowTest, TellsTheOtherLanguageByTheTablesAlone) {
    struct Case {
        QString text;
        Choice shownIn;
        bool left;
    };
    const std::vector<Case> cases{
        // A key, as it is and in capitals, after a switch to Arabic.
        {QStringLiteral("Active Blocks"), Choice::arabic, true},
        {QStringLiteral("ACTIVE BLOCKS"), Choice::arabic, true},
        {QStringLiteral("Active Blocks"), Choice::english, false},
        // A wording with its values filled in.
        {QStringLiteral("Until 21:30 · Firm"), Choice::arabic, true},
        {QStringLiteral("3 blocks running"), Choice::arabic, true},
        {arabic("%lld blocks running", {3}), Choice::arabic, false},
        {arabic("%lld blocks running", {3}), Choice::english, true},
        // One line or one part of a longer text is enough.
        {QStringLiteral("Deep work\nBlocked at all times"), Choice::arabic, true},
        {arabic("Blocked at all times") + QStringLiteral(" · ") + QStringLiteral("Timer lock"),
         Choice::arabic, true},
        // Names, addresses and figures are in no table.
        {QStringLiteral("example.com"), Choice::arabic, false},
        {QStringLiteral("25:00"), Choice::english, false},
        {QStringLiteral("Google Chrome"), Choice::arabic, false},
        // A wording of placeholders alone fits anything and tells nothing.
        {QStringLiteral("Kestrel · 21:30"), Choice::arabic, false},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(!testing::textsInOtherLanguage(one(each.text), each.shownIn).isEmpty(), each.left)
            << each.text.toStdString() << " in " << AppLanguage::rawValue(each.shownIn).toStdString();
    }
    // A name the test gave is shown as it is, though a table holds it.
    EXPECT_FALSE(testing::textsInOtherLanguage(one(QStringLiteral("Study")), Choice::arabic).isEmpty());
    EXPECT_TRUE(
        testing::textsInOtherLanguage(one(QStringLiteral("Study")), Choice::arabic, {QStringLiteral("Study")})
            .isEmpty());
}

TEST(LanguageFollowTest, ReadsEveryKindOfTextOfTheVisibleWidgets) {
    QWidget window;
    window.setWindowTitle(QStringLiteral("Settings"));
    auto* column = new QVBoxLayout(&window);
    auto* rich = new QLabel(QStringLiteral("<b>Start a session</b>"));
    auto* field = new QLineEdit;
    field->setPlaceholderText(QStringLiteral("Type here"));
    field->setText(QStringLiteral("typed by the user"));
    auto* tooltip = new QLabel(QStringLiteral("x"));
    tooltip->setToolTip(QStringLiteral("Delete"));
    tooltip->setAccessibleName(QStringLiteral("Cancel"));
    auto* tabs = new QTabBar;
    tabs->addTab(QStringLiteral("Websites"));
    auto* combo = new QComboBox;
    combo->addItem(QStringLiteral("Gentle"));
    auto* hidden = new QLabel(QStringLiteral("Firm"));
    for (QWidget* widget : std::initializer_list<QWidget*>{rich, field, tooltip, tabs, combo, hidden}) {
        column->addWidget(widget);
    }
    hidden->hide();
    window.show();

    QStringList read;
    for (const testing::ShownText& shown : testing::shownTexts(window)) {
        read << shown.text;
    }
    for (const QString& expected :
         {QStringLiteral("Settings"), QStringLiteral("Start a session"), QStringLiteral("Type here"),
          QStringLiteral("Delete"), QStringLiteral("Cancel"), QStringLiteral("Websites"),
          QStringLiteral("Gentle")}) {
        EXPECT_TRUE(read.contains(expected)) << expected.toStdString();
    }
    // Not what the user typed, nor what isn't shown.
    EXPECT_FALSE(read.contains(QStringLiteral("typed by the user")));
    EXPECT_FALSE(read.contains(QStringLiteral("Firm")));
}

} // namespace
} // namespace halvenmoor
