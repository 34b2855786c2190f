#pragma once

// The screens of the flow's steps, built afresh each time a step shows; the
// window gives them their margins and scroll view. Each follows the model
// (and the services it reads) while it lives.

#include <cstdint>
#include <functional>
#include <optional>

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include "Halvenmoor/onboarding/OnboardingServices.h"
#include "Halvenmoor/text/Localized.h"
#include "HalvenmoorCore/model/OnboardingFigure.h"
#include "HalvenmoorCore/model/OnboardingQuote.h"

class QAbstractButton;
class QLabel;

namespace halvenmoor {

struct OnboardingScreenContext {
    OnboardingModel& model;
    const OnboardingServices& services;
    std::function<void()> complete; // completes the onboarding
};

// The screen of a step; none for the demo and shield steps, which show the stage.
QWidget* onboardingScreen(const OnboardingScreenContext& context);

// Looked up in the "Onboarding" table.
QString onboardingText(const QString& key);
QString onboardingText(const QString& key, std::initializer_list<TextArgument> arguments);

// A column `width` points wide of widgets, centred, `spacing` apart;
// wrapping text and quotes take the whole width.
QWidget* centredColumn(std::initializer_list<QWidget*> items, int spacing, int width = 720);
// Whether a piece of a screen takes the whole width of its column.
bool fillsWidth(QWidget* item);
// A centred, wrapping label in a fixed colour (text over the sky).
QLabel* skyLabel(const QString& text, const QFont& font, const QColor& colour);

// Marks the button of a screen that the Return key presses. The window owns
// the key (a second shortcut for it would make both ambiguous, and neither
// would fire), and presses this button ahead of the bottom bar's.
void pressesOnReturn(QAbstractButton* button);
// The button of a screen that Return presses now: marked, shown and
// enabled; none when there is no such button.
QAbstractButton* returnButtonOf(const QWidget* screen);

// The language and audience steps.
QWidget* languageScreen(const OnboardingScreenContext& context);
QWidget* audienceCards(const OnboardingScreenContext& context);

// The estimate steps.
QWidget* timeScreen(const std::optional<OnboardingQuote>& quote, const QString& line);
QWidget* numberStepper(const OnboardingScreenContext& context, std::int64_t OnboardingAnswers::*field,
                       std::int64_t low, std::int64_t high);
QWidget* hoursStepper(const OnboardingScreenContext& context);
QWidget* reckoningScreen(const OnboardingScreenContext& context);
QWidget* returnScreen(const OnboardingScreenContext& context);
// The unit word of "%lld hours" for a total, the number taken out exactly
// as the lookup wrote it.
QString hoursUnitWord(std::int64_t total);
QWidget* hoursCount(std::int64_t total);

// The pulls, goals, reason and plan steps.
QWidget* pullsGrid(const OnboardingScreenContext& context);
QWidget* goalsGrid(const OnboardingScreenContext& context);
QWidget* reasonField(const OnboardingScreenContext& context);
QWidget* planList(const OnboardingScreenContext& context);
// The first 140 characters (as the user sees them) of a reason.
QString limitedReason(const QString& reason);

// The child path's steps.
QWidget* figureScreen(const OnboardingFigure& figure, const QString& line);
QWidget* adminAccountScreen(const OnboardingScreenContext& context);
QWidget* parentPasswordScreen(const OnboardingScreenContext& context);

// The try-it and done steps.
QWidget* tryItScreen(const OnboardingScreenContext& context);
QWidget* doneScreen(const OnboardingScreenContext& context);

} // namespace halvenmoor
