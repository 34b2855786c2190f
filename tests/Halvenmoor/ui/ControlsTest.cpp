#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTextLayout>
#include <QToolTip>

#include <gtest/gtest.h>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/ui/AccentSwitch.h"
#include "Halvenmoor/ui/DayChip.h"
#include "Halvenmoor/ui/FormRow.h"
#include "Halvenmoor/ui/MenuField.h"
#include "Halvenmoor/ui/NameLabel.h"
#include "Halvenmoor/ui/PillChoice.h"
#include "Halvenmoor/ui/PlainButton.h"
#include "Halvenmoor/ui/PlainDateField.h"
#include "Halvenmoor/ui/PlainField.h"
#include "Halvenmoor/ui/PrimaryButton.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "Halvenmoor/ui/SheetHeader.h"
#include "Halvenmoor/ui/Shield.h"
#include "Halvenmoor/ui/TextLabel.h"
#include "Halvenmoor/ui/ToggleRow.h"
#include "tests/Halvenmoor/ui/ScreenPictures.h"
#include "tests/support/AppScopes.h"

namespace halvenmoor {
namespace {

class ControlsTest : public ::testing::Test {
  protected:
    void SetUp() override { setAnimationsEnabled(false); }
    void TearDown() override { setAnimationsEnabled(true); }
};

QPushButton* buttonTitled(QMessageBox* box, const QString& title) {
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == title) {
            return qobject_cast<QPushButton*>(button);
        }
    }
    return nullptr;
}

TEST_F(ControlsTest, ASwitchWithAWarningTurnsOnOnlyWhenConfirmed) {
    QWidget window;
    const ToggleWarning warning{QStringLiteral("Sure?"), QStringLiteral("It stays on."),
                                QStringLiteral("Go")};
    auto* row = new ToggleRow(QStringLiteral("Keep"), std::nullopt, false, false, warning, &window);
    window.show();
    std::vector<bool> written;
    QObject::connect(row, &ToggleRow::isOnChanged, [&](bool on) { written.push_back(on); });

    row->toggle()->click();
    ASSERT_TRUE(row->isAsking());
    ASSERT_NE(row->alert(), nullptr);
    EXPECT_FALSE(row->isOn());
    EXPECT_FALSE(row->toggle()->isChecked());
    buttonTitled(row->alert(), QStringLiteral("Cancel"))->click();
    EXPECT_FALSE(row->isAsking());
    EXPECT_FALSE(row->isOn());

    row->request(true);
    ASSERT_NE(row->alert(), nullptr);
    buttonTitled(row->alert(), QStringLiteral("Go"))->click();
    EXPECT_TRUE(row->isOn());
    EXPECT_TRUE(row->toggle()->isChecked());

    row->request(true); // already on: nothing to ask
    EXPECT_FALSE(row->isAsking());
    row->toggle()->click(); // turning off never asks
    EXPECT_FALSE(row->isAsking());
    EXPECT_FALSE(row->isOn());
    EXPECT_EQ(written, (std::vector<bool>{true, false}));
}

TEST_F(ControlsTest, AWarningWithoutItsOwnConfirmAsksWithTurnOn) {
    QWidget window;
    auto* row =
        new ToggleRow(QStringLiteral("Keep"), QStringLiteral("Detail"), true, false,
                      ToggleWarning{QStringLiteral("Sure?"), QStringLiteral("Really."), QString()}, &window);
    window.show();
    row->request(true);
    ASSERT_NE(row->alert(), nullptr);
    ASSERT_NE(buttonTitled(row->alert(), QStringLiteral("Turn on")), nullptr);
    buttonTitled(row->alert(), QStringLiteral("Turn on"))->click();
    EXPECT_TRUE(row->isOn());

    auto* plain = new ToggleRow(QStringLiteral("Plain"), std::nullopt, false, false, std::nullopt, &window);
    plain->toggle()->click();
    EXPECT_TRUE(plain->isOn());
    EXPECT_FALSE(plain->isAsking());
}

TEST_F(ControlsTest, PillsSelectButNeverClear) {
    PillChoice choice({{QStringLiteral("25m"), 1500.0}, {QStringLiteral("50m"), 3000.0}}, QVariant(42.0));
    EXPECT_FALSE(choice.pill(0)->isChecked());
    EXPECT_FALSE(choice.pill(1)->isChecked());
    std::vector<double> chosen;
    QObject::connect(&choice, &PillChoice::selectionChanged,
                     [&](const QVariant& value) { chosen.push_back(value.toDouble()); });
    choice.pill(1)->click();
    choice.pill(1)->click(); // the selected pill: unchanged
    EXPECT_EQ(chosen, (std::vector<double>{3000.0}));
    EXPECT_TRUE(choice.pill(1)->isChecked());
    EXPECT_FALSE(choice.pill(0)->isChecked());
    EXPECT_EQ(choice.selection(), QVariant(3000.0));
}

TEST_F(ControlsTest, ADisabledPrimaryButtonIgnoresClicks) {
    int pressed = 0;
    PrimaryButton button(QStringLiteral("Start"), false, [&] { ++pressed; });
    button.click();
    EXPECT_EQ(pressed, 0);
    EXPECT_EQ(button.enabledAmount(), 0);
    button.setEnabled(true);
    EXPECT_EQ(button.enabledAmount(), 1);
    button.click();
    EXPECT_EQ(pressed, 1);
}

QImage pictureOf(QWidget& widget) {
    widget.resize(widget.sizeHint());
    return widget.grab().toImage();
}

// A button that won't react must not look as if it would.
TEST_F(ControlsTest, EverySharedButtonLooksDisabledWhenItIs) {
    const std::vector<std::pair<const char*, std::function<QAbstractButton*()>>> buttons{
        {"sheet button", [] { return new SheetButton(QStringLiteral("Save"), false, true, {}); }},
        {"prominent sheet button", [] { return new SheetButton(QStringLiteral("Save"), true, true, {}); }},
        {"primary button", [] { return new PrimaryButton(QStringLiteral("Start"), true, {}); }},
        {"plain button",
         [] { return new PlainButton(QStringLiteral("Change…"), systemFont(13), PaletteColor::accent); }},
        {"close button", [] { return new SheetCloseButton; }},
        {"pill", [] { return new Pill(QStringLiteral("25m")); }},
        {"menu field", [] { return new MenuField(QStringLiteral("Work"), std::nullopt, nullptr); }},
        {"day chip",
         [] { return new DayChip(QStringLiteral("M"), QStringLiteral("Monday"), PaletteColor::contrast); }},
        {"switch", [] { return new AccentSwitch(true); }},
    };
    for (const auto& [name, make] : buttons) {
        for (const bool checked : {false, true}) {
            std::unique_ptr<QAbstractButton> button(make());
            if (checked && !button->isCheckable()) {
                continue;
            }
            button->setChecked(checked);
            const QImage enabled = pictureOf(*button);
            button->setEnabled(false);
            EXPECT_NE(pictureOf(*button), enabled) << name << (checked ? ", checked" : "");
        }
    }
    // A disabled sheet button looks the same whatever its role.
    SheetButton plain(QStringLiteral("Save"), false, false, {});
    SheetButton prominent(QStringLiteral("Save"), true, false, {});
    EXPECT_EQ(pictureOf(plain), pictureOf(prominent));
}

TEST_F(ControlsTest, AMenuFieldWithAnEmptyIconKeepsItsSpace) {
    MenuField without(QStringLiteral("Work"), std::nullopt, nullptr);
    MenuField empty(QStringLiteral("Work"), QIcon(), nullptr);
    EXPECT_EQ(empty.sizeHint().width() - without.sizeHint().width(), 22 + 8);
}

TEST_F(ControlsTest, ADateFieldForDatesAlwaysRunsLeftToRight) {
    testing::LanguageScope arabic(AppLanguage::Choice::arabic);
    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    const Date date = Date::fromUnix(1709649000);
    auto* dateOnly = new PlainDateField(date, false, true, std::nullopt, &window);
    auto* timeOnly = new PlainDateField(date, true, false, std::nullopt, &window);
    auto* both = new PlainDateField(date, true, true, std::nullopt, &window);
    EXPECT_EQ(dateOnly->textDirection(), Qt::LeftToRight);
    EXPECT_EQ(dateOnly->locale(), QLocale(QLocale::English, QLocale::World));
    EXPECT_EQ(timeOnly->textDirection(), Qt::RightToLeft);
    EXPECT_EQ(timeOnly->locale().language(), QLocale::Arabic);
    EXPECT_EQ(timeOnly->locale().zeroDigit(), QStringLiteral("0"));
    // With both set, the fields follow the time, the locale the date.
    EXPECT_EQ(both->displayFormat(), both->locale().timeFormat(QLocale::ShortFormat));
    EXPECT_EQ(both->textDirection(), Qt::LeftToRight);

    int edits = 0;
    QObject::connect(timeOnly, &PlainDateField::dateEdited, [&] { ++edits; });
    timeOnly->setDate(date + 3600);
    EXPECT_EQ(edits, 0);
    EXPECT_EQ(timeOnly->date(), date + 3600);
    timeOnly->setDateTime(timeOnly->dateTime().addSecs(60)); // as an edit does
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(timeOnly->date(), date + 3660);

    const ClosedRange<Date> range{date - 60, date + 60};
    dateOnly->setRange(range);
    EXPECT_EQ(dateOnly->minimumDateTime().toSecsSinceEpoch(), 1709649000 - 60);
    dateOnly->setRange(std::nullopt);
    EXPECT_LT(dateOnly->minimumDateTime().date().year(), 1800);
}

// The first and last rows of `area` that hold ink: pixels well off the
// colour of its top left corner.
std::pair<int, int> inkRows(const QImage& image, const QRect& area) {
    const int background = qGray(image.pixel(area.topLeft()));
    std::pair<int, int> rows{-1, -1};
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (std::abs(qGray(image.pixel(x, y)) - background) > 60) {
                rows.first = rows.first < 0 ? y : rows.first;
                rows.second = y;
                break;
            }
        }
    }
    return rows;
}

// A row of a form centres its label and its field: the field's text has to
// sit where the label's would, also when Arabic makes the line taller.
TEST_F(ControlsTest, ATimeFieldsTextSitsWhereALabelOfTheSameTextWould) {
    for (const auto language : AppLanguage::allChoices) {
        testing::LanguageScope scope(language);
        QWidget window;
        window.setLayoutDirection(QApplication::layoutDirection());
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, color(PaletteColor::canvas));
        window.setPalette(palette);
        auto* field = new PlainDateField(Date::fromUnix(1709649000), true, false, std::nullopt);
        auto* row = new FormRow(field->text(), false, field, &window);
        row->resize(400, 44);
        window.resize(400, 44);
        window.show();
        ASSERT_TRUE(testing::waitForLayout(window));
        const QImage picture = window.grab().toImage();
        const auto label = inkRows(picture, row->label()->geometry());
        const auto text = inkRows(picture, field->geometry());
        ASSERT_GE(label.first, 0);
        EXPECT_NEAR(text.first, label.first, 1) << field->text().toStdString();
        EXPECT_NEAR(text.second, label.second, 1) << field->text().toStdString();
    }
}

TEST_F(ControlsTest, AFieldInAViewOfTheOtherDirectionAlignsToItsTrailingEdge) {
    QWidget rightToLeft;
    rightToLeft.setLayoutDirection(Qt::RightToLeft);
    auto* inside = new QLineEdit(&rightToLeft);
    applyPlainFieldLook(inside);
    EXPECT_EQ(inside->layoutDirection(), Qt::LeftToRight);
    EXPECT_TRUE(inside->alignment() & Qt::AlignTrailing);
    EXPECT_EQ(inside->height(), 32);

    QWidget same;
    auto* plain = new QLineEdit(&same);
    alignField(plain);
    EXPECT_EQ(plain->layoutDirection(), Qt::LeftToRight);
    EXPECT_TRUE(plain->alignment() & Qt::AlignLeading);
}

TEST_F(ControlsTest, TheShieldIsDrawnOnASixtyFourUnitGrid) {
    const QPainterPath big = Shield::outline(64);
    EXPECT_EQ(big.elementAt(0), QPointF(32, 4));
    EXPECT_TRUE(big.boundingRect().contains(QPointF(32, 59.9)));
    EXPECT_NEAR(big.boundingRect().bottom(), 60, 0.01);
    EXPECT_NEAR(big.boundingRect().left(), 8, 0.01);
    const QPainterPath small = Shield::outline(32);
    EXPECT_EQ(small.elementAt(0), QPointF(16, 2));
    EXPECT_NEAR(small.boundingRect().bottom(), 30, 0.01);
    EXPECT_NEAR(Shield::body(64).boundingRect().width(), 16, 0.01);
    EXPECT_NEAR(Shield::shackle(32).boundingRect().height(), 5, 0.01);
}

// An Arabic line that fills its label's width and breaks at a space: the
// painter's own wrapping sets it a space too far, past the label's left side,
// and the last letter is cut there; the label sets it within its width. The
// screen check sees the difference.
TEST_F(ControlsTest, AWrappedArabicLineKeepsItsLastLetterInsideTheLabel) {
    const QString text = QStringLiteral("ساعات التركيز والجلسات التي أتممتها وأيامك المتتالية. تُحسب على "
                                        "هذا الحاسوب ولا تُرسل إلى أي مكان.");
    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    auto* ours = new TextLabel(text, systemFont(13), PaletteColor::inkMuted, &window);
    auto* plain = new QLabel(text, &window);
    plain->setFont(ours->font());
    plain->setAlignment(ours->alignment());
    for (QLabel* label : {static_cast<QLabel*>(ours), plain}) {
        label->setWordWrap(true);
        // The width at which the second line ends at "إلى" and fills it.
        label->resize(250, label->heightForWidth(250));
    }
    EXPECT_EQ(testing::inkProblem(*ours), QString());
    EXPECT_TRUE(testing::inkProblem(*plain).contains(QStringLiteral("past the left side")))
        << testing::inkProblem(*plain).toStdString();
}

// A name longer than its room takes the lines it may, wrapping at words
// (or anywhere in a word longer than a line), and its last line ends in an
// ellipsis; the label's text stays the whole name, shown on hover.
TEST_F(ControlsTest, ANameTooLongForItsRoomEndsInAnEllipsis) {
    const QChar ellipsis(0x2026);
    struct Case {
        const char* name;
        int lines; // that it may take
        int width;
        qsizetype shown; // lines it takes
        bool elided;
    };
    const std::vector<Case> cases{
        {"Vivaldi", 1, 200, 1, false},
        {"Chromium Web Browser", 1, 200, 1, false},
        {"Chromium Web Browser", 1, 100, 1, true},
        {"Chromium Web Browser", 2, 100, 2, false},
        {"GNU Image Manipulation Program", 2, 110, 2, true},
        {"Supercalifragilisticexpialidocious", 2, 80, 2, true},
    };
    for (const Case& c : cases) {
        NameLabel label(QString::fromUtf8(c.name), systemFont(13), PaletteColor::ink);
        label.setMaximumLines(c.lines);
        label.resize(c.width, 40);
        const QStringList shown = label.shownLines();
        ASSERT_EQ(shown.size(), c.shown) << c.name << " at " << c.width;
        for (qsizetype i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].endsWith(ellipsis), c.elided && i + 1 == shown.size())
                << shown[i].toStdString();
            EXPECT_LE(QFontMetricsF(label.font()).horizontalAdvance(shown[i]), c.width)
                << shown[i].toStdString();
        }
        EXPECT_EQ(label.isElided(), c.elided) << c.name;
        EXPECT_EQ(label.text(), QString::fromUtf8(c.name));
        EXPECT_LE(label.minimumSizeHint().width(), 60) << c.name;
        if (c.lines > 1) {
            EXPECT_EQ(label.heightForWidth(c.width) > label.sizeHint().height(), c.shown > 1) << c.name;
        }
        // Hovered, a cut name shows whole; a whole one shows nothing more.
        label.show();
        QHelpEvent hover(QEvent::ToolTip, QPoint(4, 4), label.mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(&label, &hover);
        EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(),
                  c.elided ? QString::fromUtf8(c.name) : QString())
            << c.name;
        QToolTip::hideText();
    }
}

TEST_F(ControlsTest, AMenuFieldShortensALongTitleWithinItsFace) {
    MenuField field(QStringLiteral("Social media, news and video sites after dinner"), std::nullopt, nullptr);
    field.resize(180, 34);
    const auto drawn = field.drawnTexts();
    ASSERT_EQ(drawn.size(), 1U);
    EXPECT_TRUE(drawn[0].text.endsWith(QChar(0x2026))) << drawn[0].text.toStdString();
    EXPECT_TRUE(testing::drawnTextProblem(drawn[0]).isEmpty())
        << testing::drawnTextProblem(drawn[0]).toStdString();
    EXPECT_EQ(field.title(), QStringLiteral("Social media, news and video sites after dinner"));
}

// An Arabic name stands taller than the Latin font's line: the label takes
// the height its letters need, as a label of the same text would.
TEST_F(ControlsTest, ANameTakesTheHeightOfItsOwnLetters) {
    const QString arabic = QStringLiteral("مكتبة الجامعة في الحرم الجديد");
    NameLabel name(arabic, systemFont(13, QFont::Medium), PaletteColor::ink);
    QLabel plain(arabic);
    plain.setFont(name.font());
    EXPECT_GE(name.sizeHint().height(), plain.sizeHint().height());
    EXPECT_GT(name.sizeHint().height(), QFontMetrics(name.font()).height());
}

// A path in a sentence reads left to right in any language and breaks
// only after a slash: never at a hyphen, where an Arabic line would turn
// its halves around.
TEST_F(ControlsTest, APathInAWrappedTextBreaksOnlyAfterASlash) {
    const QString lri(QChar(0x2066));
    const QString pdi(QChar(0x2069));
    const QString joiner(QChar(0x2060));
    const QString space(QChar(0x200B));
    const std::vector<std::pair<QString, QString>> cases{
        {QStringLiteral("The folder /srv/chromium-work was left alone."),
         QStringLiteral("The folder ") + lri + QStringLiteral("/srv/") + space + QStringLiteral("chromium-") +
             joiner + QStringLiteral("work") + pdi + QStringLiteral(" was left alone.")},
        {QStringLiteral("Its copy in \u2068~/a-b/c/\u2069 closes: now"),
         QStringLiteral("Its copy in \u2068") + lri + QStringLiteral("~/a-") + joiner + QStringLiteral("b/") +
             space + QStringLiteral("c/") + pdi + QStringLiteral("\u2069 closes: now")},
        {QStringLiteral("Open chrome://extensions and/or youtube.com/@x-y"),
         QStringLiteral("Open chrome://extensions and/or youtube.com/@x-y")},
    };
    for (const auto& [text, shown] : cases) {
        EXPECT_EQ(TextLabel::pathsKeptWhole(text), shown) << text.toStdString();
    }

    testing::LanguageScope arabic(AppLanguage::Choice::arabic);
    const QString path = QStringLiteral("/home/samira-haddad/.config/chromium-profiles/work-2024-spring");
    TextLabel label(
        QStringLiteral("تُغلق نسخته ذات الملف الشخصي %1: امتداد Halven Moor غير موصول فيها.").arg(path),
        systemFont(12), PaletteColor::inkMuted);
    label.setLayoutDirection(Qt::RightToLeft);
    label.setWordWrap(true);
    label.resize(200, label.heightForWidth(200));
    // Only marks that show nothing were put in.
    QString plain = label.shownText();
    plain.remove(joiner).remove(space).remove(lri).remove(pdi);
    EXPECT_EQ(plain, label.text());
    EXPECT_NE(label.shownText(), label.text());
    QTextLayout layout(label.shownText(), label.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(label.width());
        const QString text = label.shownText().mid(line.textStart(), line.textLength()).trimmed();
        EXPECT_FALSE(text.endsWith(QLatin1Char('-')) || text.endsWith(QLatin1Char('-') + joiner))
            << text.toStdString();
    }
    layout.endLayout();
    EXPECT_TRUE(testing::labelProblem(label).isEmpty()) << testing::labelProblem(label).toStdString();
}

TEST_F(ControlsTest, TheSheetCloseButtonAnswersEscape) {
    QWidget sheet;
    int closed = 0;
    auto* header = new SheetHeader(
        QStringLiteral("Block"), QStringLiteral("Work"), [&] { ++closed; }, &sheet);
    EXPECT_EQ(header->closeButton()->accessibleName(), QStringLiteral("Close"));
    header->closeButton()->click();
    EXPECT_EQ(closed, 1);
}

} // namespace
} // namespace halvenmoor
