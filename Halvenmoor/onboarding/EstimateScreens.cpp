// The estimate steps: the verse on time, the two steppers, the reckoning of
// the hours lost and what taking half of them back would give.

#include "Halvenmoor/onboarding/EstimateScreens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/onboarding/OnboardingArrive.h"
#include "Halvenmoor/onboarding/OnboardingCount.h"
#include "Halvenmoor/onboarding/OnboardingQuoteView.h"
#include "Halvenmoor/onboarding/OnboardingStepper.h"
#include "Halvenmoor/text/Formatters.h"
#include "Halvenmoor/text/GoalTitles.h"
#include "Halvenmoor/ui/TextLabel.h"
#include "HalvenmoorCore/model/OnboardingMath.h"

namespace halvenmoor {

namespace {

TextLabel* centredText(const QString& text, const QFont& font, PaletteColor colour) {
    auto* label = new TextLabel(text, font, colour);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    label->setMaximumWidth(720);
    return label;
}

QWidget* stack(std::initializer_list<QWidget*> items, int spacing) {
    auto* box = new QWidget;
    box->setFixedWidth(720);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* item : items) {
        layout->addWidget(item, 0, fillsWidth(item) ? Qt::Alignment() : Qt::AlignHCenter);
    }
    return box;
}

} // namespace

QWidget* timeScreen(const std::optional<OnboardingQuote>& quote, const QString& line) {
    auto* text = centredText(line, systemFont(20, QFont::DemiBold), PaletteColor::inkMuted);
    return centredColumn({new OnboardingQuoteView(quote), arriving(text, 0.9)}, 44);
}

QWidget* numberStepper(const OnboardingScreenContext& context, std::int64_t OnboardingAnswers::*field,
                       std::int64_t low, std::int64_t high) {
    OnboardingModel* model = &context.model;
    return new OnboardingStepper(
        model->answers().*field, low, high, [](std::int64_t value) { return formattedInteger(value); },
        [model, field](std::int64_t value) {
            model->editAnswers([&](OnboardingAnswers& a) { a.*field = value; });
        });
}

QWidget* hoursStepper(const OnboardingScreenContext& context) {
    OnboardingModel* model = &context.model;
    return new OnboardingStepper(
        model->answers().hours, OnboardingRanges::hoursLow, OnboardingRanges::hoursHigh,
        [](std::int64_t value) { return onboardingText(QStringLiteral("%lld hours"), {value}); },
        [model](std::int64_t value) { model->editAnswers([&](OnboardingAnswers& a) { a.hours = value; }); });
}

QString hoursUnitWord(std::int64_t total) {
    const QString phrase = onboardingText(QStringLiteral("%lld hours"), {total});
    // The number as the lookup wrote it (Latin digits, no grouping), so the
    // word is what is left in every language and region.
    const QString number = TextArgument(total).text();
    QString word = phrase;
    const auto at = word.indexOf(number);
    if (at >= 0) {
        word.remove(at, number.size());
    }
    // Marks that isolated the number go with it.
    word.remove(QChar(0x2068)).remove(QChar(0x2069));
    return word.trimmed();
}

QWidget* hoursCount(std::int64_t total) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* count = new OnboardingCount(total, 112);
    auto* word = new TextLabel(hoursUnitWord(total), systemFont(28, QFont::DemiBold), PaletteColor::inkMuted);
    layout->addWidget(count, 0, Qt::AlignBottom);
    // The word sits on the number's baseline.
    const QFontMetrics big(monospacedDigitFont(112, QFont::Black));
    const QFontMetrics small(systemFont(28, QFont::DemiBold));
    word->setContentsMargins(0, 0, 0, std::max(0, big.descent() - small.descent()));
    layout->addWidget(word, 0, Qt::AlignBottom);
    return row;
}

QWidget* reckoningScreen(const OnboardingScreenContext& context) {
    const OnboardingAnswers& answers = context.model.answers();
    const std::int64_t year = OnboardingMath::hoursPerYear(answers.hours);
    const std::int64_t days = OnboardingMath::daysPerYear(answers.hours);
    const std::int64_t years = OnboardingMath::wakingYears(answers.hours, answers.age);
    auto* lead = centredText(onboardingText(QStringLiteral("At that pace, this year you give away")),
                             systemFont(22, QFont::Medium), PaletteColor::inkMuted);
    auto* daysLine = centredText(onboardingText(QStringLiteral("That's %lld whole days."), {days}),
                                 systemFont(22, QFont::Medium), PaletteColor::ink);
    auto* closing = new QWidget;
    closing->setFixedWidth(720);
    auto* closingLayout = new QVBoxLayout(closing);
    closingLayout->setContentsMargins(0, 0, 0, 0);
    closingLayout->setSpacing(10);
    if (years >= 1) {
        auto* yearsLine =
            centredText(onboardingText(QStringLiteral("%lld years of your waking life."), {years}),
                        systemFont(34, QFont::Bold), PaletteColor::ink);
        closingLayout->addWidget(arriving(yearsLine, 2.1));
    }
    auto* note = centredText(
        onboardingText(QStringLiteral("An estimate: your guess, 16 waking hours a day, up to age 70.")),
        systemFont(13), PaletteColor::inkMuted);
    closingLayout->addWidget(arriving(note, 2.6));
    return centredColumn({arriving(lead, 0), stack({hoursCount(year), arriving(daysLine, 1.6)}, 8), closing},
                         30);
}

QWidget* returnScreen(const OnboardingScreenContext& context) {
    const OnboardingAnswers& answers = context.model.answers();
    const std::int64_t back = OnboardingMath::hoursBack(answers.hours);
    auto* lead = centredText(onboardingText(QStringLiteral("Take back half, and this year you get")),
                             systemFont(22, QFont::Medium), PaletteColor::inkMuted);
    auto* goals = centredText(joinedGoalTitles(context.model.flow().chosenGoals()),
                              systemFont(20, QFont::DemiBold), PaletteColor::ink);
    std::vector<QWidget*> items{arriving(lead, 0), stack({hoursCount(back), arriving(goals, 1.6)}, 12)};
    if (answers.goals.contains(OnboardingGoal::quran)) {
        auto* readings =
            centredText(onboardingText(QStringLiteral("Enough to read the whole Qur'an %lld times."),
                                       {OnboardingMath::khatmahs(back)}),
                        systemFont(22, QFont::Medium), PaletteColor::ink);
        auto* each = centredText(onboardingText(QStringLiteral("At about 20 hours each.")), systemFont(13),
                                 PaletteColor::inkMuted);
        items.push_back(stack({arriving(readings, 2.1), arriving(each, 2.6)}, 8));
    }
    auto* column = new QWidget;
    column->setFixedWidth(720);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(30);
    for (QWidget* item : items) {
        layout->addWidget(item, 0, fillsWidth(item) ? Qt::Alignment() : Qt::AlignHCenter);
    }
    return column;
}

} // namespace halvenmoor
