#include "Halvenmoor/onboarding/OnboardingScreens.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/onboarding/ChildScreens.h"
#include "Halvenmoor/onboarding/ChoiceScreens.h"
#include "Halvenmoor/onboarding/EstimateScreens.h"
#include "Halvenmoor/onboarding/OnboardingArrive.h"
#include "Halvenmoor/onboarding/OnboardingLogoArrival.h"
#include "Halvenmoor/onboarding/OnboardingPress.h"
#include "Halvenmoor/onboarding/OnboardingQuestion.h"
#include "Halvenmoor/onboarding/OnboardingQuoteView.h"
#include "Halvenmoor/onboarding/SerifFont.h"
#include "Halvenmoor/onboarding/TryItScreens.h"
#include "Halvenmoor/text/AppLanguage.h"
#include "Halvenmoor/ui/Drawing.h"
#include "Halvenmoor/ui/Symbols.h"
#include "Halvenmoor/ui/TextLabel.h"

namespace halvenmoor {

namespace {

using S = OnboardingStep;

// The language button: the language's own name on a white capsule with a
// warm shadow, in fixed colours (it stands on the sky).
class LanguageButton : public QAbstractButton {
  public:
    LanguageButton(const QString& name, QWidget* parent = nullptr) : QAbstractButton(parent) {
        setText(name);
        setAccessibleName(name);
        setFont(systemFont(20, QFont::DemiBold));
        // The pill; around it, room for its shadow.
        setContentsMargins(14, 8, 14, 20);
        setFixedSize(210 + 28, 68 + 28);
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        OnboardingPress{0.98}.apply(painter, *this);
        const QRectF pill(contentsRect());
        for (int ring = 14; ring > 0; ring -= 2) {
            painter.fillPath(
                capsule(pill.translated(0, 6).adjusted(-ring / 2.0, -ring / 2.0, ring / 2.0, ring / 2.0)),
                QColor(138, 74, 34, static_cast<int>(255 * 0.1 * 0.15)));
        }
        fillWithBorder(painter, pill, pill.height() / 2, QColor(255, 255, 255, static_cast<int>(255 * 0.72)),
                       QColor(255, 255, 255, static_cast<int>(255 * 0.9)));
        painter.setFont(font());
        painter.setPen(QColor(26, 20, 16));
        painter.drawText(pill, Qt::AlignCenter, text());
    }
};

// An audience card: its symbol above its title in a 240 × 168 box.
class AudienceCard : public QAbstractButton {
  public:
    AudienceCard(const QString& title, const QString& symbol, QWidget* parent = nullptr)
        : QAbstractButton(parent), symbol_(symbol) {
        setText(title);
        setAccessibleName(title);
        setFont(systemFont(20, QFont::DemiBold));
        setFixedSize(240, 168);
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        OnboardingPress{0.97}.apply(painter, *this);
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        fillWithBorder(painter, frame, 22,
                       OnboardingPress::hovered(color(PaletteColor::contrast, 0.04), *this),
                       color(PaletteColor::contrast, 0.1));
        const QFontMetrics titleMetrics(font());
        const double total = 50 + 18 + titleMetrics.height();
        const double top = (height() - total) / 2;
        const QSizeF side(50, 50);
        painter.drawPixmap(QPointF(width() / 2.0 - 25, top),
                           symbolPixmap(symbol_, side, color(PaletteColor::accent), devicePixelRatioF()));
        painter.setFont(font());
        painter.setPen(color(PaletteColor::ink));
        painter.drawText(QRectF(0, top + 68, width(), titleMetrics.height()), Qt::AlignCenter, text());
    }

  private:
    QString symbol_;
};

} // namespace

QWidget* languageScreen(const OnboardingScreenContext& context) {
    QFont name = serifFontAnyLanguage(92);
    name.setLetterSpacing(QFont::AbsoluteSpacing, -1.4);
    auto* product = skyLabel(QStringLiteral("Halven Moor"), name, QColor(0x3B, 0x2A, 0x22));
    // The tightened serif's last letter reaches past the advance it measures.
    product->setContentsMargins(4, 0, 4, 0);
    auto* buttons = new QWidget;
    buttons->setLayoutDirection(Qt::LeftToRight); // English on the left in both languages
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14 - 28); // the buttons' shadows overlap their margins
    for (const AppLanguage::Choice choice : AppLanguage::allChoices) {
        auto* button = new LanguageButton(choice == AppLanguage::Choice::english ? QStringLiteral("English")
                                                                                 : QStringLiteral("العربية"));
        OnboardingModel* model = &context.model;
        QObject::connect(button, &QAbstractButton::clicked, button, [model, choice] {
            AppLanguage::shared().setCurrent(choice);
            applyLayoutDirection(choice);
            model->flow().next();
        });
        row->addWidget(button);
    }
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 60);
    layout->setSpacing(0);
    layout->addWidget(new OnboardingLogoArrival, 0, Qt::AlignHCenter);
    layout->addSpacing(22);
    layout->addWidget(arriving(product, 0.15), 0, Qt::AlignHCenter);
    layout->addSpacing(44 - 8);
    layout->addWidget(arriving(buttons, 0.3), 0, Qt::AlignHCenter);
    return column;
}

QWidget* audienceCards(const OnboardingScreenContext& context) {
    auto* cards = new QWidget;
    auto* row = new QHBoxLayout(cards);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(18);
    const std::pair<const char*, std::pair<const char*, OnboardingAudience>> choices[] = {
        {"Me", {"person.fill", OnboardingAudience::me}},
        {"My child", {"figure.and.child.holdinghands", OnboardingAudience::child}},
    };
    for (const auto& [title, choice] : choices) {
        auto* card =
            new AudienceCard(onboardingText(QString::fromUtf8(title)), QString::fromUtf8(choice.first));
        OnboardingModel* model = &context.model;
        const OnboardingAudience audience = choice.second;
        QObject::connect(card, &QAbstractButton::clicked, card,
                         [model, audience] { model->flow().choose(audience); });
        row->addWidget(card);
    }
    return cards;
}

QWidget* onboardingScreen(const OnboardingScreenContext& context) {
    switch (context.model.step()) {
    case S::language:
        return languageScreen(context);
    case S::who:
        return new OnboardingQuestion(onboardingText(QStringLiteral("Who is this for?")), std::nullopt,
                                      audienceCards(context));
    case S::time:
        return timeScreen(OnboardingQuote::asr(), onboardingText(QStringLiteral("Let's look at yours.")));
    case S::age:
        return new OnboardingQuestion(onboardingText(QStringLiteral("How old are you?")), std::nullopt,
                                      numberStepper(context, &OnboardingAnswers::age, 10, 90));
    case S::hours:
        return new OnboardingQuestion(onboardingText(QStringLiteral("Hours a day lost on this Mac?")),
                                      onboardingText(QStringLiteral("Just a guess.")), hoursStepper(context));
    case S::reckoning:
        return reckoningScreen(context);
    case S::days:
        // The saying on the passing of days is shipped only with a sure source;
        // until then the verse on a life long enough to take heed stands in.
        return new OnboardingQuoteView(OnboardingQuote::days() ? OnboardingQuote::days()
                                                               : OnboardingQuote::lifeEnough());
    case S::pulls:
        return new OnboardingQuestion(onboardingText(QStringLiteral("What pulls you in?")), std::nullopt,
                                      pullsGrid(context));
    case S::worseThanDeath:
        return new OnboardingQuoteView(OnboardingQuote::wastingTime());
    case S::goals:
        return new OnboardingQuestion(onboardingText(QStringLiteral("What are you trying to get better at?")),
                                      std::nullopt, goalsGrid(context));
    case S::theReturn:
        return returnScreen(context);
    case S::reason:
        return new OnboardingQuestion(
            onboardingText(QStringLiteral("Why are you doing this?")),
            onboardingText(QStringLiteral("You'll see this when you open something blocked.")),
            reasonField(context));
    case S::plan:
        return new OnboardingQuestion(onboardingText(QStringLiteral("Here's what we have for you.")),
                                      std::nullopt, planList(context));
    case S::childFigureA:
        return figureScreen(
            OnboardingFigure::firstSeen(),
            onboardingText(QStringLiteral("The average age US teens say they first saw pornography.")));
    case S::childSaying:
        return new OnboardingQuoteView(OnboardingQuote::protectFamily());
    case S::childFigureB:
        return figureScreen(
            OnboardingFigure::byAccident(),
            onboardingText(QStringLiteral("of US teens say they came across it by accident.")));
    case S::childAge:
        return new OnboardingQuestion(onboardingText(QStringLiteral("How old is your child?")), std::nullopt,
                                      numberStepper(context, &OnboardingAnswers::childAge, 3, 17));
    case S::childAccount:
        return adminAccountScreen(context);
    case S::childPulls:
        return new OnboardingQuestion(onboardingText(QStringLiteral("What should stay closed?")),
                                      std::nullopt, pullsGrid(context));
    case S::childPassword:
        return parentPasswordScreen(context);
    case S::tryIt:
        return tryItScreen(context);
    case S::done:
        return doneScreen(context);
    case S::demo:
    case S::shield:
        return nullptr;
    }
    return nullptr;
}

} // namespace halvenmoor
