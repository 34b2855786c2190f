/*
 * Shows one tour step at a time: an animated scene with its texts, above a row of dots and
 * buttons. The buttons call the model, whose stepChanged signal runs follow; that builds new
 * content, swaps it for the old and calls retitle for the row. A change of language runs retitle
 * alone, since the texts renew themselves. The constructor ends with a call to follow, so a step
 * already set in the model appears without waiting for a signal.
 */
#include "Halvenmoor/tour/TourCard.h"

#include <cmath>

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPropertyAnimation>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/text/AppLanguage.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/tour/TourBlockDemo.h"
#include "Halvenmoor/tour/TourBrowserDemo.h"
#include "Halvenmoor/tour/TourDrawing.h"
#include "Halvenmoor/tour/TourHomeDemo.h"
#include "Halvenmoor/tour/TourLockDemo.h"
#include "Halvenmoor/tour/TourModel.h"
#include "Halvenmoor/tour/TourScheduleDemo.h"
#include "Halvenmoor/tour/TourSessionDemo.h"
#include "Halvenmoor/tour/TourStatsDemo.h"
#include "Halvenmoor/ui/Drawing.h"
#include "Halvenmoor/ui/SheetButton.h"

namespace halvenmoor {

namespace {

// Taken from the list of steps, so the dots and the spoken "step x of y" stay in line with it.
constexpr int stepCount = static_cast<int>(allTourSteps.size());

// The step's title and what it explains, in a fixed 400 × 150 area.
class TourCardTexts : public QWidget {
  public:
    TourCardTexts(TourStep step, QWidget* parent) : QWidget(parent), step_(step) {
        setFixedSize(400, TourCard::textsHeight);
        setAccessibleName(tourStepTitle(step_));
        setAccessibleDescription(tourStepText(step_));
        // The accessible texts are stored strings, so they have to be set again in the new
        // language. The painted ones are looked up at each paint and need just the update.
        followLookAndLanguage(this, [this] {
            setAccessibleName(tourStepTitle(step_));
            setAccessibleDescription(tourStepText(step_));
            update();
        });
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const bool rightToLeft = isRightToLeft();
        // The tighter spacing is left out in Arabic, see spaced.
        const QFont titleFont = spaced(systemFont(20, QFont::ExtraBold), -0.4);
        const qreal titleHeight = QFontMetricsF(titleFont).height();
        drawLine(painter, QRectF(0, 0, width(), titleHeight), leading(rightToLeft) | Qt::AlignVCenter,
                 uppercasedUnlessArabic(tourStepTitle(step_)), titleFont, color(PaletteColor::ink));
        // The text gets what the title and a gap of 8 leave. It takes at most six lines, shrinking
        // first to no less than 0.85 of its size and then ending elided.
        drawWrapped(painter, QRectF(0, titleHeight + 8, width(), height() - titleHeight - 8),
                    tourStepText(step_), systemFont(13), color(PaletteColor::inkMuted), 2, 6, 0.85,
                    rightToLeft);
    }

  private:
    TourStep step_;
};

// A capsule per step, the current one long and in the accent colour.
class TourStepDots : public QWidget {
  public:
    explicit TourStepDots(QWidget* parent) : QWidget(parent) {
        // One long dot of 16, the others 6 each, and a gap of 6 between neighbours. With seven
        // steps that is 16 + 36 + 36 = 88, whichever step is current, so the row beside it doesn't
        // shift.
        setFixedSize(16 + (stepCount - 1) * 6 + (stepCount - 1) * 6, 6);
        followLookAndLanguage(this, [this] { update(); });
    }

    void setCurrent(int current) {
        current_ = current;
        // `current` counts from 0, the spoken number from 1.
        setAccessibleName(localized(QStringLiteral("Step %lld of %lld"),
                                    {static_cast<qint64>(current_ + 1), static_cast<qint64>(stepCount)}));
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool rightToLeft = isRightToLeft();
        qreal x = 0;
        for (int i = 0; i < stepCount; ++i) {
            const bool current = i == current_;
            const qreal dotWidth = current ? 16 : 6;
            // x runs from the left in either direction of reading; mirroring each dot puts the
            // first step at the right in a right-to-left language.
            const QRectF dot = mirrored(QRectF(x, 0, dotWidth, 6), width(), rightToLeft);
            painter.fillPath(capsule(dot),
                             current ? color(PaletteColor::accent) : color(PaletteColor::contrast, 0.18));
            x += dotWidth + 6;
        }
    }

  private:
    int current_ = 0;
};

// "Skip tour": its text alone, 6 points either side, 34 high, the whole
// rectangle taking clicks.
class TextButton : public QAbstractButton {
  public:
    explicit TextButton(QWidget* parent) : QAbstractButton(parent) {
        setFont(systemFont(13, QFont::Medium));
        setCursor(Qt::PointingHandCursor);
        // Fixed both ways, so the layout gives the button exactly its sizeHint and a longer
        // translation widens it.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        followLookAndLanguage(this, [this] { update(); });
    }

    QSize sizeHint() const override {
        // Rounded up, as a fraction cut off could clip the last letter.
        return {static_cast<int>(std::ceil(textWidth(font(), text()))) + 12, 34};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor ink = color(PaletteColor::inkMuted);
        if (isDown()) {
            ink.setAlphaF(ink.alphaF() * 0.6);
        }
        painter.setPen(ink);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// Fades a widget to `to` over the step change's 0.25 s, then runs `done`.
void fadeWidget(QWidget* widget, qreal from, qreal to, std::function<void()> done) {
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(from);
    // The widget takes ownership of the effect and deletes the one it had before.
    widget->setGraphicsEffect(effect);
    auto* animation = new QPropertyAnimation(effect, "opacity", widget);
    animation->setDuration(250);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(from);
    animation->setEndValue(to);
    // With the widget as context, `done` doesn't run if the widget is destroyed before the fade
    // ends.
    QObject::connect(animation, &QPropertyAnimation::finished, widget, std::move(done));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

// The parent owns the scene. follow uses the result without checking it, so a new step needs its
// case here; the nullptr at the end is reached just for a value outside the enum.
TourStage* TourCard::makeScene(TourStep step, QWidget* parent) {
    switch (step) {
    case TourStep::home:
        return new TourHomeDemo(parent);
    case TourStep::blocks:
        return new TourBlockDemo(parent);
    case TourStep::locks:
        return new TourLockDemo(TourLockScene{0.6, 1.0, 1.7, 2.5, 3.9}, parent);
    case TourStep::sessions:
        return new TourSessionDemo(TourSessionScene{0.5, 1.4, 2.0}, parent);
    case TourStep::schedules:
        return new TourScheduleDemo(TourScheduleScene{0.4, 2.2, 3.5}, parent);
    case TourStep::browsers:
        return new TourBrowserDemo(TourBrowserScene{0.5, 1.4, 2.3, 3.2}, parent);
    case TourStep::statistics:
        return new TourStatsDemo(parent);
    }
    return nullptr;
}

TourCard::TourCard(TourModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setFixedSize(cardWidth, cardHeight);

    auto* row = new QWidget(this);
    // The row's top is at 474 - 30 - 34 = 410. The content above ends at 30 + 368 = 398, which
    // leaves the gap of 12 counted in cardHeight.
    row->setGeometry(padding, cardHeight - padding - 34, cardWidth - 2 * padding, 34);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    dots_ = new TourStepDots(row);
    layout->addWidget(dots_, 0, Qt::AlignVCenter);
    // The stretch takes up the spare width between dots and buttons; this spacing keeps them apart
    // when long titles leave none.
    layout->addSpacing(8);
    layout->addStretch(1);
    skip_ = new TextButton(row);
    layout->addWidget(skip_);
    // Created without a title: retitle fills in the texts once a step is shown.
    back_ = new SheetButton(
        QString(), false, true, [this] { model_.back(); }, row);
    layout->addWidget(back_);
    next_ = new SheetButton(
        QString(), true, true, [this] { model_.advance(); }, row);
    layout->addWidget(next_);
    connect(skip_, &QAbstractButton::clicked, this, [this] { model_.end(); });

    // The card keeps a reference to the model, which therefore has to outlive it.
    connect(&model_, &TourModel::stepChanged, this, &TourCard::follow);
    connect(&AppLanguage::shared(), &AppLanguage::currentChanged, this, &TourCard::retitle);
    followLookAndLanguage(this, [this] { update(); });
    follow();
}

void TourCard::follow() {
    const std::optional<TourStep> step = model_.step();
    // A signal for the step already shown is ignored too, so its scene isn't rebuilt and doesn't
    // start over.
    if (!step || step == shown_) {
        // The tour ended: the card stays as it was while the overlay leaves.
        return;
    }
    // The scene and the texts of the new step; a new scene starts its loop.
    auto* content = new QWidget(this);
    // The scene's 200, a gap of 18 and the texts' 150, 368 in all.
    content->setGeometry(padding, padding, 400, 200 + 18 + textsHeight);
    scene_ = makeScene(*step, content);
    scene_->move(0, 0);
    texts_ = new TourCardTexts(*step, content);
    texts_->move(0, 200 + 18);
    // The members move on to the new widgets before the fade, so scene() and texts() give the new
    // step while the old one is still fading out.
    QWidget* old = content_;
    content_ = content;
    // A child added to a parent that is already visible stays hidden until it is shown.
    content->show();
    if (old != nullptr) {
        if (animationsEnabled()) {
            // For the length of the fade both contents lie on the same spot; the outgoing one must
            // not take mouse events.
            old->setAttribute(Qt::WA_TransparentForMouseEvents);
            fadeWidget(old, 1, 0, [old] { old->deleteLater(); });
            // Dropping the effect at the end lets the content paint directly again instead of
            // through an offscreen picture.
            fadeWidget(content, 0, 1, [content] { content->setGraphicsEffect(nullptr); });
        } else {
            old->hide();
            old->deleteLater();
        }
    }
    // Set before retitle, which reads it and does nothing while it is empty.
    shown_ = step;
    retitle();
}

void TourCard::retitle() {
    if (!shown_) {
        return;
    }
    const int raw = tourStepRaw(*shown_);
    const bool last = *shown_ == TourStep::statistics;
    // TourStepDots is local to this source, so the member is a plain QWidget pointer. The cast
    // holds because the constructor assigns nothing else to it.
    static_cast<TourStepDots*>(dots_)->setCurrent(raw);
    skip_->setText(localized(QStringLiteral("Skip tour")));
    skip_->setAccessibleName(skip_->text());
    // A hidden button leaves the layout and the stretch takes its room: the last step has no "Skip
    // tour" and the first no "Back".
    skip_->setVisible(!last);
    skip_->updateGeometry();
    back_->setText(localized(QStringLiteral("Back")));
    back_->setAccessibleName(back_->text());
    back_->setVisible(*shown_ != TourStep::home);
    // "Done" is the same button and still calls advance; ending the tour from there is up to the
    // model.
    next_->setText(localized(last ? QStringLiteral("Done") : QStringLiteral("Next")));
    next_->setAccessibleName(next_->text());
    next_->updateGeometry();
    back_->updateGeometry();
    setAccessibleName(
        localized(QStringLiteral("Tour, step %lld of %lld: %@"),
                  {static_cast<qint64>(raw + 1), static_cast<qint64>(stepCount), tourStepTitle(*shown_)}));
}

void TourCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card(rect());
    fillWithBorder(painter, card, cornerRadius, color(PaletteColor::raised),
                   color(PaletteColor::lineStrong, 0.6));
}

} // namespace halvenmoor
