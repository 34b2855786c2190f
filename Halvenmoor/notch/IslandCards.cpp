#include "Halvenmoor/notch/IslandCards.h"

#include <cmath>
#include <memory>

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/notch/IslandContents.h"
#include "Halvenmoor/notch/IslandWidgets.h"
#include "Halvenmoor/notch/NotchModel.h"
#include "Halvenmoor/text/AppLanguage.h"
#include "Halvenmoor/text/Localized.h"
#include "HalvenmoorCore/model/Verse.h"
#include "HalvenmoorCore/support/Timeline.h"

namespace halvenmoor {

void IslandCard::refresh() {
    if (refresh_) {
        refresh_();
    }
}

namespace IslandCards {

namespace {

// The wing beside the notch in a compact row.
constexpr int wingWidth = 78;

QWidget* fixedBox(int width, int height, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setFixedSize(width, height);
    return box;
}

IslandText* line(const CardLine& card, QWidget* parent) {
    using Style = CardLine::Style;
    struct Look {
        QFont font;
        IslandInk ink;
        int lines;
    };
    const Look look = [&]() -> Look {
        switch (card.style) {
        case Style::title:
            return {systemFont(13, QFont::DemiBold), IslandInk::text, 1};
        case Style::pairTitle:
            return {systemFont(13, QFont::DemiBold), IslandInk::text, 2};
        case Style::detail:
            return {systemFont(11), IslandInk::secondary, 2};
        case Style::detailLine:
            return {systemFont(11), IslandInk::secondary, 1};
        case Style::caption:
            return {systemFont(11, QFont::Medium), IslandInk::secondary, 1};
        case Style::struck:
            return {systemFont(13, QFont::DemiBold), IslandInk::text, 1};
        case Style::streak:
            return {systemFont(11, QFont::Medium), IslandInk::accent, 1};
        }
        return {systemFont(13), IslandInk::text, 1};
    }();
    auto* text = new IslandText(look.font, look.ink, look.lines, parent);
    text->setText(card.text);
    text->setStruck(card.style == Style::struck);
    return text;
}

// A card's column under the notch: the notch's height clear at the top,
// its row below it.
QVBoxLayout* cardColumn(QWidget* card, const NotchGeometry& geometry, int bottom = 8) {
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, static_cast<int>(std::lround(geometry.height)), 16, bottom);
    column->setSpacing(0);
    return column;
}

// A card's title over its detail, centred in the height they are given.
struct TextPair {
    QVBoxLayout* lines;
    IslandText* title;
    IslandText* detail;
};

TextPair textPair(const QString& title, const QString& detail, QWidget* parent,
                  CardLine::Style titleStyle = CardLine::Style::pairTitle) {
    TextPair made{new QVBoxLayout, line({title, titleStyle}, parent),
                  line({detail, CardLine::Style::detail}, parent)};
    made.lines->setSpacing(2);
    made.lines->addStretch(1);
    made.lines->addWidget(made.title);
    made.lines->addWidget(made.detail);
    made.lines->addStretch(1);
    return made;
}

// A card's row under the band: a widget of its own, so that it can go while
// the band stays.
QHBoxLayout* cardRow(QVBoxLayout* column, QWidget* card) {
    auto* box = new QWidget(card);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    column->addWidget(box, 1);
    return row;
}

// The verse under the bar: the Arabic up to two lines, shrinking to 0.7 of
// its size before it is cut; the English below it (not in Arabic); the
// source under both.
QWidget* verseBlock(const SessionCard& card, QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    if (!card.verse) {
        return block;
    }
    auto* arabic = new IslandText(systemFont(15), IslandInk::text, 2, block);
    arabic->setMinimumScale(0.7);
    arabic->setText(QString::fromStdString(card.verse->arabic));
    arabic->setTextDirection(Qt::RightToLeft);
    arabic->setAlignment(Qt::AlignRight | Qt::AlignTop);
    column->addWidget(arabic);
    if (card.englishLine) {
        auto* english = new IslandText(systemFont(11), IslandInk::secondary, 2, block);
        // The longest translations take a third line, small, rather than
        // lose their end.
        english->setMinimumScale(0.7);
        english->setOverflowLines(1);
        english->setText(QString::fromStdString(card.verse->english));
        english->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        column->addWidget(english);
    }
    auto* source = new IslandText(systemFont(10, QFont::Medium), IslandInk::faint, 1, block);
    source->setText(card.verseSource);
    source->setAlignment((card.sourceTrailing ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    column->addWidget(source);
    column->addStretch(1);
    return block;
}

// A new verse comes in from the bottom edge, fading in, while the one it
// replaces fades out; with reduced motion it takes the old one's place.
void slideIn(QWidget* incoming, QWidget* old) {
    if (old == nullptr || !animationsEnabled() || !incoming->isVisible()) {
        delete old;
        return;
    }
    auto* fadeIn = new QGraphicsOpacityEffect(incoming);
    fadeIn->setOpacity(0);
    incoming->setGraphicsEffect(fadeIn);
    auto* fadeOut = new QGraphicsOpacityEffect(old);
    old->setGraphicsEffect(fadeOut);
    auto* motion = new QVariantAnimation(incoming);
    motion->setStartValue(0.0);
    motion->setEndValue(1.0);
    motion->setDuration(400);
    motion->setEasingCurve(islandEaseOut());
    QPointer<QWidget> leaving = old;
    QObject::connect(motion, &QVariantAnimation::valueChanged, incoming,
                     [incoming, fadeIn, fadeOut, leaving](const QVariant& value) {
                         const qreal done = value.toReal();
                         fadeIn->setOpacity(done);
                         incoming->move(0, static_cast<int>(std::lround((1 - done) * incoming->height())));
                         if (leaving) {
                             fadeOut->setOpacity(1 - done);
                         }
                     });
    QObject::connect(motion, &QVariantAnimation::finished, incoming, [incoming, leaving] {
        delete leaving.data();
        incoming->setGraphicsEffect(nullptr);
        incoming->move(0, 0);
    });
    motion->start(QAbstractAnimation::DeleteWhenStopped);
}

// What was blocked in this session: nothing yet, or the count and the
// newest entry's name.
QWidget* blockedSummary(const BlockedSummary& summary, QWidget* parent) {
    if (summary.count == 0) {
        auto* nothing = new IslandText(systemFont(11, QFont::Medium), IslandInk::faint, 1, parent);
        nothing->setText(summary.label);
        return nothing;
    }
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(
        new IslandSymbol(QStringLiteral("hand.raised.fill"), 10, IslandInk::secondary, {12, 12}, row), 0,
        Qt::AlignVCenter);
    auto* count = new IslandText(systemFont(11, QFont::Medium), IslandInk::secondary, 1, row);
    count->setText(summary.label);
    layout->addWidget(count, 0, Qt::AlignVCenter);
    auto* dot = new IslandText(systemFont(11), IslandInk::faint, 1, row);
    dot->setText(QStringLiteral("·"));
    layout->addWidget(dot, 0, Qt::AlignVCenter);
    auto* newest = new IslandText(systemFont(11), IslandInk::faint, 1, row);
    newest->setText(summary.newest);
    layout->addWidget(newest, 1, Qt::AlignVCenter);
    return row;
}

CompactRow rowFor(const IslandCardContext& context, NotchMode::Kind kind) {
    switch (kind) {
    case NotchMode::Kind::session: {
        const double remaining = ask(context.services->remaining, 0.0);
        const bool urgent = NotchModes::isUrgent(ask(context.services->session).has_value(), remaining);
        return IslandContents::sessionRow(ask(context.services->progress, 0.0), remaining, urgent);
    }
    case NotchMode::Kind::closing:
        return IslandContents::closingRow(NotchModes::closingCandidate(ask(context.services->closing)));
    case NotchMode::Kind::pass:
        return IslandContents::passRow(
            context.services->pass ? context.services->pass(context.now()) : std::nullopt, context.now());
    default:
        return {};
    }
}

// The closing card of the browser that closes first, in the app's words.
std::optional<ClosingCard> closingCardOf(const NotchViewServices& services) {
    const auto candidate = NotchModes::closingCandidate(ask(services.closing));
    std::optional<QString> detail;
    if (candidate && services.closingDetail) {
        detail = services.closingDetail(*candidate);
    }
    std::optional<std::optional<QString>> fix;
    if (candidate && services.closingFix) {
        fix = services.closingFix(*candidate);
    }
    return IslandContents::closingCard(candidate, ask(services.connecting), detail, fix);
}

} // namespace

IslandCard* compactRow(const IslandCardContext& context, NotchMode::Kind kind, QWidget* parent) {
    const int height = static_cast<int>(std::lround(context.geometry.height));
    auto* row = new IslandCard(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* left = fixedBox(wingWidth, height, row);
    auto* leftLayout = new QHBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 8, 0);
    leftLayout->addStretch(1);
    auto* ring = new IslandRing(context.geometry.height * 0.42, left);
    leftLayout->addWidget(ring, 0, Qt::AlignVCenter);
    auto* right = fixedBox(wingWidth, height, row);
    auto* rightLayout = new QHBoxLayout(right);
    rightLayout->setContentsMargins(8, 0, 0, 0);
    auto* clock = new IslandCountdown(11, right);
    rightLayout->addWidget(clock, 0, Qt::AlignVCenter);
    rightLayout->addStretch(1);
    layout->addWidget(left);
    layout->addWidget(fixedBox(static_cast<int>(std::lround(context.geometry.width)), height, row));
    layout->addWidget(right);
    row->onRefresh([context, kind, ring, clock] {
        const CompactRow values = rowFor(context, kind);
        // A wing without data shows only its spacer.
        ring->setVisible(values.ring.has_value());
        clock->setVisible(values.clock.has_value());
        if (values.ring) {
            ring->setValue(*values.ring);
        }
        if (values.clock) {
            clock->setValue(*values.clock);
        }
    });
    row->refresh();
    return row;
}

IslandCard* pulse(const IslandCardContext& context, const NotchPulse& pulse, QWidget* parent) {
    const PulseCard card = IslandContents::pulseCard(pulse);
    auto* widget = new IslandCard(parent);
    QVBoxLayout* column = cardColumn(widget, context.geometry, 4);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    switch (card.mark) {
    case PulseCard::Mark::symbol:
        row->addWidget(new IslandSymbol(card.symbol, 16, card.ink, {24, 24}, widget), 0, Qt::AlignVCenter);
        break;
    case PulseCard::Mark::checkmark:
        row->addWidget(new IslandCheckmark(widget), 0, Qt::AlignVCenter);
        break;
    case PulseCard::Mark::spinner:
        row->addWidget(new IslandSpinner(widget), 0, Qt::AlignVCenter);
        break;
    }
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addStretch(1);
    for (const CardLine& each : card.lines) {
        lines->addWidget(line(each, widget));
    }
    lines->addStretch(1);
    row->addLayout(lines, 1);
    if (card.button) {
        row->addSpacing(8);
        const auto* offer = pulse.get<NotchPulse::Offer>();
        const Uuid block = offer ? offer->offer.blockID : Uuid();
        auto* model = context.services->model;
        auto open = context.services->openBlock;
        row->addWidget(new IslandButton(
                           *card.button, true,
                           [model, open, block] {
                               model->dismissPulse();
                               if (open) {
                                   open(block);
                               }
                           },
                           widget),
                       0, Qt::AlignVCenter);
    }
    column->addLayout(row, 1);
    return widget;
}

IslandCard* session(const IslandCardContext& context, QWidget* parent) {
    const auto session = ask(context.services->session);
    const bool arabic = AppLanguage::shared().isArabic();
    const double remaining = ask(context.services->remaining, 0.0);
    const SessionCard card = IslandContents::sessionCard(
        session, ask(context.services->blocked), ask(context.services->progress, 0.0), remaining,
        IslandContents::verseAt(context.now(), Verses::all()), arabic);
    auto* widget = new IslandCard(parent);
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(16, 0, 16, 12);
    column->setSpacing(12);

    // The header straddles the notch: ring, name and tier left of it, the
    // clock and the session's length right of it.
    const int notchHeight = static_cast<int>(std::lround(context.geometry.height));
    auto* header = new QWidget(widget);
    header->setFixedHeight(notchHeight);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(0);
    auto* left = new QHBoxLayout;
    left->setSpacing(8);
    auto* ring = new IslandRing(16, header);
    left->addWidget(ring, 0, Qt::AlignVCenter);
    auto* name = line({card.blockName, CardLine::Style::title}, header);
    // Beside the ring and the tier, a longer name shrinks a little first;
    // cut, it ends in an ellipsis where its own direction ends it.
    name->setMinimumScale(0.75);
    name->setTextDirection(card.blockName.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    left->addWidget(name, 0, Qt::AlignVCenter);
    if (card.tier) {
        left->addWidget(new IslandTierTag(*card.tier, header), 0, Qt::AlignVCenter);
    }
    left->addStretch(1);
    headerRow->addLayout(left, 1);
    headerRow->addSpacing(static_cast<int>(std::lround(context.geometry.width)));
    auto* right = new QHBoxLayout;
    right->setSpacing(4);
    right->addStretch(1);
    auto* clock = new IslandCountdown(20, header);
    right->addWidget(clock, 0, Qt::AlignVCenter);
    auto* length = new IslandText(systemFont(11, QFont::Medium), IslandInk::secondary, 1, header);
    length->setText(card.length);
    // On the clock's baseline.
    const QFontMetricsF big(monospacedDigitFont(20, QFont::Medium));
    const QFontMetricsF small(systemFont(11, QFont::Medium));
    length->setBaselineShift(static_cast<int>(
        std::lround(((big.ascent() - big.descent()) - (small.ascent() - small.descent())) / 2)));
    right->addWidget(length, 0, Qt::AlignVCenter);
    headerRow->addLayout(right, 1);
    column->addWidget(header);

    auto* bar = new IslandBar(widget);
    column->addWidget(bar);

    auto* verses = new QWidget(widget);
    auto* verseLayout = new QStackedLayout(verses);
    verseLayout->setStackingMode(QStackedLayout::StackAll);
    auto* verse = verseBlock(card, verses);
    verseLayout->addWidget(verse);
    column->addWidget(verses, 1);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(8);
    footer->addWidget(blockedSummary(card.blocked, widget), 0, Qt::AlignVCenter);
    footer->addStretch(1);
    if (card.hold) {
        auto* model = context.services->model;
        footer->addWidget(new IslandHold(
                              30, [model] { model->endSession(); }, widget),
                          0, Qt::AlignVCenter);
    }
    footer->addWidget(new IslandButton(localized(QStringLiteral("Open Halven Moor")), false,
                                       context.services->showApp, widget),
                      0, Qt::AlignVCenter);
    column->addLayout(footer);

    const QString shownSource = card.verse ? QString::fromStdString(card.verse->source) : QString();
    widget->onRefresh([context, clock, ring, bar, verses, verseLayout, shown = shownSource]() mutable {
        const auto running = ask(context.services->session);
        const double left = ask(context.services->remaining, 0.0);
        const bool urgent = NotchModes::isUrgent(running.has_value(), left);
        const double progress = ask(context.services->progress, 0.0);
        clock->setValue(ClockValue{left, urgent});
        ring->setValue(RingValue{clamp01(progress), urgent});
        bar->setProgress(progress);
        // Every five minutes the next verse slides in from below.
        const auto verse = IslandContents::verseAt(context.now(), Verses::all());
        const QString source = verse ? QString::fromStdString(verse->source) : QString();
        if (source == shown) {
            return;
        }
        shown = source;
        const SessionCard next = IslandContents::sessionCard(
            running, ask(context.services->blocked), progress, left, verse, AppLanguage::shared().isArabic());
        QWidget* old = verseLayout->count() > 0 ? verseLayout->widget(verseLayout->count() - 1) : nullptr;
        QWidget* incoming = verseBlock(next, verses);
        verseLayout->addWidget(incoming);
        slideIn(incoming, old);
    });
    widget->refresh();
    return widget;
}

IslandCard* pass(const IslandCardContext& context, QWidget* parent) {
    auto* widget = new IslandCard(parent);
    const auto card = IslandContents::passCard(
        context.services->pass ? context.services->pass(context.now()) : std::nullopt, context.now());
    if (!card) {
        return widget;
    }
    QHBoxLayout* row = cardRow(cardColumn(widget, context.geometry), widget);
    auto* ring = new IslandRing(22, widget);
    row->addWidget(ring, 0, Qt::AlignVCenter);
    row->addLayout(textPair(card->title, card->detail, widget).lines, 1);
    row->addSpacing(8);
    auto* clock = new IslandCountdown(20, widget);
    row->addWidget(clock, 0, Qt::AlignVCenter);
    // The pass the button closes: the one shown, which may change while the
    // card is open.
    auto shown = std::make_shared<Uuid>(card->blockID);
    auto close = context.services->closePass;
    // Closing a pass only takes back what it let through: no lock stands in
    // its way.
    row->addWidget(new IslandButton(
                       card->button, false,
                       [close, shown, card = QPointer<IslandCard>(widget)] {
                           if (close) {
                               close(*shown);
                           }
                           if (card) {
                               card->refresh();
                           }
                       },
                       widget),
                   0, Qt::AlignVCenter);
    QWidget* box = row->parentWidget();
    widget->onRefresh([context, ring, clock, shown, box] {
        const Date at = context.now();
        const auto values =
            IslandContents::passCard(context.services->pass ? context.services->pass(at) : std::nullopt, at);
        // A pass that has gone leaves the band alone.
        box->setVisible(values.has_value());
        if (values) {
            *shown = values->blockID;
            ring->setValue(values->ring);
            clock->setValue(values->clock);
        }
    });
    widget->refresh();
    return widget;
}

IslandCard* closing(const IslandCardContext& context, QWidget* parent) {
    auto* widget = new IslandCard(parent);
    const auto card = closingCardOf(*context.services);
    if (!card) {
        return widget;
    }
    QHBoxLayout* row = cardRow(cardColumn(widget, context.geometry), widget);
    // The dial: the seconds left, in amber, over a ring that empties with
    // them, a minute being its whole.
    auto* dial = new QWidget(widget);
    auto* stack = new QGridLayout(dial);
    stack->setContentsMargins(0, 0, 0, 0);
    auto* ring = new IslandRing(34, dial);
    stack->addWidget(ring, 0, 0, Qt::AlignCenter);
    auto* seconds =
        new IslandCountdown(monospacedDigitFont(12, QFont::DemiBold), CountdownForm::seconds, dial);
    stack->addWidget(seconds, 0, 0, Qt::AlignCenter);
    row->addWidget(dial, 0, Qt::AlignVCenter);
    // What keeps the browser from being read may name profile folders and
    // take two lines under a title that needs all the room there is: a long
    // name shrinks to keep the title on one line, and the detail takes a
    // third line, small, rather than lose its end.
    const TextPair pair = textPair(card->title, card->detail, widget, CardLine::Style::title);
    pair.title->setMinimumScale(0.75);
    pair.title->setOverflowLines(1);
    pair.detail->setMinimumScale(0.7);
    pair.detail->setOverflowLines(1);
    row->addLayout(pair.lines, 1);
    row->addSpacing(8);
    if (card->button) {
        auto connect = context.services->connect;
        const Browser browser = card->browser;
        row->addWidget(new IslandButton(
                           *card->button, true,
                           [connect, browser] {
                               if (connect) {
                                   connect(browser);
                               }
                           },
                           widget),
                       0, Qt::AlignVCenter);
    }
    QWidget* box = row->parentWidget();
    widget->onRefresh([context, box, ring, seconds, title = pair.title, detail = pair.detail] {
        const auto values = closingCardOf(*context.services);
        // A browser no longer about to close leaves the band alone.
        box->setVisible(values.has_value());
        if (!values) {
            return;
        }
        ring->setValue(RingValue{values->ring, true});
        seconds->setValue(ClockValue{static_cast<double>(values->seconds), true});
        title->setText(values->title);
        detail->setText(values->detail);
    });
    widget->refresh();
    return widget;
}

IslandCard* idle(const IslandCardContext& context, QWidget* parent) {
    // Only a camera notch has an idle island, and no Linux screen reports one.
    auto* widget = new IslandCard(parent);
    const IdleCard card = IslandContents::idleCard(context.services->model->quickStart(), true,
                                                   context.services->model->isStarting(), 0, 0);
    auto* column = cardColumn(widget, context.geometry, 12);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(
        new IslandSymbol(QStringLiteral("moon.stars.fill"), 18, IslandInk::secondary, {22, 22}, widget), 0,
        Qt::AlignVCenter);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addStretch(1);
    lines->addWidget(line({card.title, CardLine::Style::title}, widget));
    lines->addWidget(line({card.detail, CardLine::Style::detailLine}, widget));
    lines->addStretch(1);
    row->addLayout(lines, 1);
    row->addSpacing(8);
    auto* model = context.services->model;
    auto show = context.services->showApp;
    const auto quick = model->quickStart();
    const bool start = card.start;
    row->addWidget(new IslandButton(
                       card.button, start,
                       [model, show, quick, start] {
                           if (start && quick) {
                               model->startQuickStart(*quick);
                           } else if (show) {
                               show();
                           }
                       },
                       widget),
                   0, Qt::AlignVCenter);
    column->addSpacing(8);
    column->addLayout(row, 1);
    return widget;
}

} // namespace IslandCards

} // namespace halvenmoor
