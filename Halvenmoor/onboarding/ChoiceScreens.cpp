// The pulls, goals, reason and plan steps: what the plan is made of.

#include "Halvenmoor/onboarding/ChoiceScreens.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QVBoxLayout>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/onboarding/OnboardingArrive.h"
#include "Halvenmoor/onboarding/OnboardingChoice.h"
#include "Halvenmoor/text/GoalTitles.h"
#include "Halvenmoor/text/PullTexts.h"
#include "Halvenmoor/ui/AccentSwitch.h"
#include "Halvenmoor/ui/Drawing.h"
#include "Halvenmoor/ui/Symbols.h"
#include "Halvenmoor/ui/TextLabel.h"

namespace halvenmoor {

namespace {

QString goalSymbol(OnboardingGoal goal) {
    switch (goal) {
    case OnboardingGoal::focus:
        return QStringLiteral("scope");
    case OnboardingGoal::work:
        return QStringLiteral("briefcase.fill");
    case OnboardingGoal::study:
        return QStringLiteral("graduationcap.fill");
    case OnboardingGoal::sleep:
        return QStringLiteral("bed.double.fill");
    case OnboardingGoal::quran:
        return QStringLiteral("book.fill");
    case OnboardingGoal::salah:
        return QStringLiteral("moon.stars.fill");
    case OnboardingGoal::family:
        return QStringLiteral("figure.2.and.child.holdinghands");
    case OnboardingGoal::health:
        return QStringLiteral("heart.fill");
    }
    return {};
}

QString pullArt(OnboardingPull pull) {
    return QString::fromUtf8(icon(pull).data(), static_cast<qsizetype>(icon(pull).size()));
}

// Two flexible columns 12 points apart, rows 12 points apart.
QWidget* twoColumns(const std::vector<QWidget*>& items) {
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(12);
    layout->setVerticalSpacing(12);
    for (std::size_t i = 0; i < items.size(); ++i) {
        layout->addWidget(items[i], static_cast<int>(i / 2), static_cast<int>(i % 2));
    }
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);
    grid->setMinimumWidth(560);
    return grid;
}

// The reason editor: 3 to 5 lines of 19-point text on a faint box, 18
// points inside its edges. The box is drawn on the viewport, so the text's
// inset is the document's margin (margins around the viewport would move
// the box in with the text).
class ReasonEditor : public QPlainTextEdit {
  public:
    ReasonEditor() {
        setFont(systemFont(19));
        setFrameShape(QFrame::NoFrame);
        setPlaceholderText(onboardingText(QStringLiteral("I'm doing this because…")));
        setViewportMargins(0, 0, 0, 0);
        document()->setDocumentMargin(18);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
        setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
        setFixedWidth(560);
        const int line = QFontMetrics(font()).lineSpacing();
        setMinimumHeight(std::max(112, 3 * line + 36));
        setMaximumHeight(5 * line + 36);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Text, color(PaletteColor::ink));
        palette.setColor(QPalette::PlaceholderText, color(PaletteColor::inkFaint));
        setPalette(palette);
    }

  protected:
    // Return goes on to the next step, as everywhere in the flow; Shift and
    // Return still break the line.
    static bool goesOn(const QKeyEvent* key) {
        return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
               (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    }
    bool event(QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride && goesOn(static_cast<QKeyEvent*>(event))) {
            event->ignore(); // the window's Return takes it
            return true;
        }
        return QPlainTextEdit::event(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (goesOn(event)) {
            event->ignore();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter painter(viewport());
            painter.setRenderHint(QPainter::Antialiasing);
            fillWithBorder(painter, QRectF(viewport()->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14,
                           color(PaletteColor::contrast, 0.04), color(PaletteColor::contrast, 0.1));
        }
        QPlainTextEdit::paintEvent(event);
    }
};

// One row of the plan: the block's icon, the pull's title and description,
// and the switch that leaves it out.
QWidget* planRow(const OnboardingScreenContext& context, std::size_t index, OnboardingPull pull) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("planRow"));
    row->setAttribute(Qt::WA_StyledBackground, false);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(14);
    if (context.services.makeBlockIcon) {
        layout->addWidget(context.services.makeBlockIcon(pullArt(pull), 46), 0, Qt::AlignVCenter);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new TextLabel(pullTitle(pull), systemFont(15, QFont::Bold), PaletteColor::ink));
    auto* detail = new TextLabel(pullDetail(pull), systemFont(13), PaletteColor::inkMuted);
    detail->setWordWrap(true);
    texts->addWidget(detail);
    layout->addLayout(texts, 1);
    auto* toggle = new AccentSwitch(false);
    toggle->setAccessibleName(pullTitle(pull));
    OnboardingModel* model = &context.model;
    toggle->setChecked(!model->flow().skipped().contains(pull));
    QObject::connect(toggle, &QAbstractButton::toggled, toggle, [model, pull](bool on) {
        std::set<OnboardingPull> skipped = model->flow().skipped();
        if (on) {
            skipped.erase(pull);
        } else {
            skipped.insert(pull);
        }
        model->flow().setSkipped(std::move(skipped));
    });
    layout->addWidget(toggle, 0, Qt::AlignVCenter);
    auto* box = new QWidget;
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->addWidget(row);
    // The rounded faint fill behind the row.
    class Fill : public QObject {
      public:
        using QObject::QObject;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint) {
                auto* widget = static_cast<QWidget*>(watched);
                QPainter painter(widget);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.fillPath(continuousRoundedRect(QRectF(widget->rect()), 14),
                                 color(PaletteColor::contrast, 0.04));
            }
            return false;
        }
    };
    row->installEventFilter(new Fill(row));
    box->setFixedWidth(560);
    return arriving(box, static_cast<double>(index) * 0.08);
}

} // namespace

QWidget* pullsGrid(const OnboardingScreenContext& context) {
    std::vector<QWidget*> choices;
    OnboardingModel* model = &context.model;
    auto art = context.services.blockArt;
    for (const OnboardingPull pull : allOnboardingPulls) {
        auto* choice = new OnboardingChoice(
            pullTitle(pull), model->answers().pulls.contains(pull),
            [art, pull](qreal ratio) { return art ? art(pullArt(pull), ratio) : QPixmap(); },
            [model, pull] {
                model->editAnswers([&](OnboardingAnswers& a) {
                    if (!a.pulls.erase(pull)) {
                        a.pulls.insert(pull);
                    }
                });
            });
        QObject::connect(model, &OnboardingModel::changed, choice,
                         [choice, model, pull] { choice->setOn(model->answers().pulls.contains(pull)); });
        choices.push_back(choice);
    }
    return twoColumns(choices);
}

QWidget* goalsGrid(const OnboardingScreenContext& context) {
    std::vector<QWidget*> choices;
    OnboardingModel* model = &context.model;
    for (const OnboardingGoal goal : allOnboardingGoals) {
        auto* choice = new OnboardingChoice(
            goalTitle(goal), model->answers().goals.contains(goal),
            [goal](qreal ratio) {
                return symbolPixmap(goalSymbol(goal), QSizeF(22, 22), color(PaletteColor::accent), ratio);
            },
            [model, goal] {
                model->editAnswers([&](OnboardingAnswers& a) {
                    if (!a.goals.erase(goal)) {
                        a.goals.insert(goal);
                    }
                });
            });
        QObject::connect(model, &OnboardingModel::changed, choice,
                         [choice, model, goal] { choice->setOn(model->answers().goals.contains(goal)); });
        choices.push_back(choice);
    }
    return twoColumns(choices);
}

QString limitedReason(const QString& reason) {
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, reason);
    int count = 0;
    while (graphemes.toNextBoundary() >= 0) {
        if (++count == OnboardingRanges::reasonLength) {
            const qsizetype end = graphemes.position();
            return end < reason.size() ? reason.left(end) : reason;
        }
    }
    return reason;
}

QWidget* reasonField(const OnboardingScreenContext& context) {
    auto* editor = new ReasonEditor;
    OnboardingModel* model = &context.model;
    editor->setPlainText(QString::fromStdString(model->answers().reason));
    QObject::connect(editor, &QPlainTextEdit::textChanged, editor, [editor, model] {
        const QString text = editor->toPlainText();
        const QString kept = limitedReason(text);
        if (kept != text) {
            // Past 140 characters the rest is cut off, the caret at the end.
            const QSignalBlocker quiet(editor);
            editor->setPlainText(kept);
            editor->moveCursor(QTextCursor::End);
        }
        model->editAnswers([&](OnboardingAnswers& a) { a.reason = kept.toStdString(); });
    });
    // The caret is in the field as soon as the step shows.
    QTimer::singleShot(0, editor, [editor = QPointer<ReasonEditor>(editor)] {
        if (editor) {
            editor->setFocus(Qt::OtherFocusReason);
        }
    });
    return editor;
}

QWidget* planList(const OnboardingScreenContext& context) {
    auto* list = new QWidget;
    auto* layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    const auto pulls = context.model.flow().chosenPulls();
    for (std::size_t i = 0; i < pulls.size(); ++i) {
        layout->addWidget(planRow(context, i, pulls[i]), 0, Qt::AlignHCenter);
    }
    return list;
}

} // namespace halvenmoor
