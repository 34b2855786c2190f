#pragma once

// What every step screen of the flow is built with: the context it reads,
// the lookup of its texts and the column it stands in.

#include <functional>
#include <initializer_list>

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include "Halvenmoor/onboarding/OnboardingServices.h"
#include "Halvenmoor/text/Localized.h"

class QAbstractButton;
class QLabel;

namespace halvenmoor {

struct OnboardingScreenContext {
    OnboardingModel& model;
    const OnboardingServices& services;
    std::function<void()> complete; // completes the onboarding
};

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

} // namespace halvenmoor
