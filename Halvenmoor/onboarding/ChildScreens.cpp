// The child path's steps: the two figures, the account warning and the
// parent password.

#include "Halvenmoor/onboarding/ChildScreens.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/onboarding/OnboardingArrive.h"
#include "Halvenmoor/onboarding/OnboardingCount.h"
#include "Halvenmoor/onboarding/OnboardingQuestion.h"
#include "Halvenmoor/ui/CentredBox.h"
#include "Halvenmoor/ui/Drawing.h"
#include "Halvenmoor/ui/PlainField.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "Halvenmoor/ui/Symbols.h"
#include "Halvenmoor/ui/TextLabel.h"

namespace halvenmoor {

namespace {

// The figures' source line: the 2022 survey of US teenagers aged 13 to 17.
const QString figureSource = QStringLiteral("Common Sense Media, 2022. US teens 13 to 17, self-reported.");

// A masked field on a faint rounded box with a faint line round it, as the
// reason's: 17 points, 54 points high; Return in it does nothing.
class PasswordField : public QLineEdit {
  public:
    explicit PasswordField(const QString& placeholder) {
        setEchoMode(QLineEdit::Password);
        setPlaceholderText(placeholder);
        applyPlainFieldLook(
            this, {.points = 17, .height = 54, .radius = 14, .room = 16, .fill = 0.04, .border = 0.1});
    }

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
    bool event(QEvent* event) override {
        // Return is the field's own, so the window's default button never takes it.
        if (event->type() == QEvent::ShortcutOverride) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                event->accept();
                return true;
            }
        }
        return QLineEdit::event(event);
    }
};

QWidget* passwordFields(const OnboardingScreenContext& context) {
    OnboardingModel* model = &context.model;
    auto* first = new PasswordField(onboardingText(QStringLiteral("Password, at least 6 characters")));
    first->setObjectName(QStringLiteral("password"));
    auto* again = new PasswordField(onboardingText(QStringLiteral("Again")));
    again->setObjectName(QStringLiteral("passwordAgain"));
    first->setText(QString::fromStdString(model->flow().password()));
    again->setText(QString::fromStdString(model->flow().passwordAgain()));
    auto* mismatch = new TextLabel(onboardingText(QStringLiteral("The passwords don't match.")),
                                   systemFont(12), PaletteColor::danger);
    mismatch->setObjectName(QStringLiteral("mismatch"));
    mismatch->setAlignment(Qt::AlignHCenter);
    auto* fade = new QGraphicsOpacityEffect(mismatch);
    mismatch->setGraphicsEffect(fade);
    auto refresh = [model, first, again, fade] {
        const QString password = QString::fromStdString(model->flow().password());
        const QString repeated = QString::fromStdString(model->flow().passwordAgain());
        // The fields follow the model: emptied once the lock is made.
        if (first->text() != password) {
            first->setText(password);
        }
        if (again->text() != repeated) {
            again->setText(repeated);
        }
        fade->setOpacity(!repeated.isEmpty() && repeated != password ? 1 : 0);
    };
    QObject::connect(first, &QLineEdit::textChanged, first,
                     [model](const QString& text) { model->flow().setPassword(text.toStdString()); });
    QObject::connect(again, &QLineEdit::textChanged, again,
                     [model](const QString& text) { model->flow().setPasswordAgain(text.toStdString()); });
    QObject::connect(model, &OnboardingModel::changed, mismatch, refresh);
    refresh();
    auto* box = new QWidget;
    box->setFixedWidth(360);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(first);
    layout->addWidget(again);
    layout->addWidget(mismatch);
    return box;
}

QWidget* lockSymbol() {
    auto* symbol = new QLabel;
    symbol->setFixedSize(54, 54);
    symbol->setPixmap(symbolPixmap(QStringLiteral("lock.fill"), QSizeF(54, 54), color(PaletteColor::accent),
                                   symbol->devicePixelRatioF()));
    return symbol;
}

} // namespace

QWidget* figureScreen(const OnboardingFigure& figure, const QString& line) {
    auto* count = new OnboardingCount(figure.value, 112, figure.isPercent ? QStringLiteral("%") : QString());
    auto* text = new TextLabel(line, systemFont(24, QFont::Medium), PaletteColor::ink);
    text->setAlignment(Qt::AlignHCenter);
    text->setWordWrap(true);
    text->setMaximumWidth(520);
    auto* source =
        new TextLabel(onboardingText(figureSource), systemFont(13, QFont::DemiBold), PaletteColor::accent);
    source->setAlignment(Qt::AlignHCenter);
    return centredColumn({count, arriving(new CentredBox(text), 1.5), arriving(source, 1.9)}, 26);
}

QWidget* adminAccountScreen(const OnboardingScreenContext& context) {
    auto open = context.services.openUsersAndGroups;
    auto* button =
        new SheetButton(onboardingText(QStringLiteral("Open Users & Groups")), false, true, [open] {
            if (open) {
                open();
            }
        });
    return new OnboardingQuestion(
        onboardingText(QStringLiteral("This is an admin account.")),
        onboardingText(
            QStringLiteral("A child with an admin account can remove any blocker. Give them a standard "
                           "account, then open Halven Moor there.")),
        button);
}

QWidget* parentPasswordScreen(const OnboardingScreenContext& context) {
    const BlockLock lock = context.services.plan.settingsLock != nullptr
                               ? context.services.plan.settingsLock->value().lock
                               : BlockLock();
    if (lock.kind() == BlockLock::Kind::none) {
        return new OnboardingQuestion(
            onboardingText(QStringLiteral("Set a parent password.")),
            onboardingText(QStringLiteral("Needed to change or remove anything. It can't be reset.")),
            passwordFields(context));
    }
    const QString title = lock.kind() == BlockLock::Kind::password ? QStringLiteral("Your password is set.")
                                                                   : QStringLiteral("Your lock is set.");
    return new OnboardingQuestion(onboardingText(title), std::nullopt, lockSymbol());
}

} // namespace halvenmoor
