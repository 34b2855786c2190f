#include "Halvenmoor/onboarding/OnboardingStage.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QAbstractButton>
#include <QEasingCurve>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QVariantAnimation>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/onboarding/OnboardingDemoScreen.h"
#include "Halvenmoor/onboarding/OnboardingLaptop.h"
#include "Halvenmoor/onboarding/OnboardingScreens.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/Drawing.h"
#include "Halvenmoor/ui/Symbols.h"
#include "HalvenmoorCore/support/Text.h"

namespace halvenmoor {

namespace {

const Clock& systemClock() {
    static const SystemClock clock;
    return clock;
}

constexpr double replayFrom = 3.4; // the laptop is open and pushed in
constexpr double bezel = 11;

// "Play again": a round button with the replay arrow.
class ReplayButton : public QAbstractButton {
  public:
    explicit ReplayButton(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(34, 34);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        followLookAndLanguage(this, [this] {
            setAccessibleName(onboardingText("Play again"));
            setToolTip(accessibleName());
            update();
        });
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color(PaletteColor::contrast, isDown() ? 0.12 : 0.06));
        painter.drawEllipse(QRectF(rect()));
        const QPixmap arrow = symbolPixmap(QStringLiteral("arrow.counterclockwise"), QSizeF(14, 14),
                                           color(PaletteColor::inkMuted), devicePixelRatioF());
        painter.drawPixmap(QPointF(10, 10), arrow);
        if (hasFocus()) {
            painter.setPen(QPen(color(PaletteColor::accent), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
    }
};

} // namespace

double OnboardingStage::filmTime(const OnboardingDemoScript& script, const Playback& playback) {
    if (playback.frozen) {
        return *playback.frozen;
    }
    if (playback.shield || playback.filmEnded) {
        return script.end() + 2;
    }
    if (playback.reduceMotion) {
        if (playback.still != 0) {
            return script.end() + 1;
        }
        if (script.searches) {
            return 7.3;
        }
        if (script.site) {
            return script.typingDone() + 0.2;
        }
        return std::numeric_limits<double>::infinity();
    }
    return playback.elapsed;
}

qreal OnboardingStage::laptopWidth(QSizeF size) {
    const qreal fitting = std::min(size.width() - 160, (size.height() - 170) * 1.6);
    return std::min<qreal>(std::max<qreal>(fitting, 320), 820);
}

OnboardingStage::OnboardingStage(OnboardingShieldServices services, std::optional<double> frozen,
                                 const Clock* clock, QWidget* parent)
    : QWidget(parent), clock_(clock ? *clock : systemClock()), frozen_(frozen),
      script_(OnboardingDemoScript::make({}, std::nullopt)), startedAt_(clock_.monotonicNow()),
      shieldText_(new OnboardingShieldText(std::move(services), this)), playAgain_(new ReplayButton(this)) {
    frames_.setInterval(16);
    frames_.setTimerType(Qt::PreciseTimer);
    connect(&frames_, &QTimer::timeout, this, &OnboardingStage::frame);
    stillTimer_.setSingleShot(true);
    stillTimer_.setInterval(1200);
    connect(&stillTimer_, &QTimer::timeout, this, [this] {
        still_ = 1;
        endFilm();
    });

    shieldText_->hide();
    connect(shieldText_, &OnboardingShieldText::lockDaysChosen, this, &OnboardingStage::lockDaysChosen);
    playAgain_->hide();
    connect(playAgain_, &QAbstractButton::clicked, this, &OnboardingStage::playAgain);
    followLookAndLanguage(this, [this] {
        placeParts();
        update();
    });
}

void OnboardingStage::setAnswers(const Answers& answers) {
    answers_ = answers;
    script_ = OnboardingDemoScript::make(answers.activePulls, answers.firstDemoPull);
    shieldText_->setAnswers(answers.answers.audience, answers.answers.lockDays, answers.isAdmin);
    placeParts();
    update();
}

void OnboardingStage::setShield(bool shield) {
    if (shield == shield_) {
        return;
    }
    const bool backToDemo = shield_;
    shield_ = shield;
    animateShield();
    showButtons();
    if (backToDemo) {
        restart();
    } else {
        play();
    }
    update();
}

void OnboardingStage::setFilmEnded(bool ended) {
    if (ended == filmEnded_) {
        return;
    }
    filmEnded_ = ended;
    showButtons();
    if (ended) {
        play(); // which stops it
    } else {
        restart();
    }
    update();
}

void OnboardingStage::playAgain() {
    const bool wasEnded = filmEnded_;
    filmEnded_ = false;
    showButtons();
    restart();
    update();
    if (wasEnded) {
        emit filmEndedChanged(false);
    }
}

double OnboardingStage::elapsed() const {
    return std::chrono::duration<double>(clock_.monotonicNow() - startedAt_).count();
}

double OnboardingStage::filmTime() const {
    return filmTime(script_, {frozen_, shield_, filmEnded_, !animationsEnabled(), still_, elapsed()});
}

void OnboardingStage::restart() {
    startedAt_ = clock_.monotonicNow() - std::chrono::duration_cast<Clock::Monotonic::duration>(
                                             std::chrono::duration<double>(replayFrom));
    play();
}

// The film's task: nothing while frozen, on the shield step or once ended;
// the "before" still and then, 1.2 s later, the "after" still and the end
// under reduced motion; else the frames until the film's end.
void OnboardingStage::play() {
    stillTimer_.stop();
    if (!isVisible() || frozen_ || shield_ || filmEnded_) {
        frames_.stop();
        return;
    }
    if (!animationsEnabled()) {
        frames_.stop();
        still_ = 0;
        stillTimer_.start();
        update();
        return;
    }
    frames_.start();
    frame();
}

void OnboardingStage::stop() {
    frames_.stop();
    stillTimer_.stop();
}

void OnboardingStage::frame() {
    if (elapsed() >= script_.end() + 1) {
        endFilm();
    }
    update();
}

void OnboardingStage::endFilm() {
    if (filmEnded_) {
        return;
    }
    filmEnded_ = true;
    stop();
    showButtons();
    update();
    emit filmEndedChanged(true);
}

void OnboardingStage::showButtons() {
    playAgain_->setVisible(!shield_ && filmEnded_);
    placeParts();
}

void OnboardingStage::animateShield() {
    const double target = shield_ ? 1 : 0;
    if (shieldMove_) {
        shieldMove_->stop();
    }
    if (shield_) {
        shieldText_->show();
    }
    if (!animationsEnabled() || !isVisible()) {
        shieldProgress_ = target;
        shieldText_->setVisible(shield_);
        placeParts();
        update();
        return;
    }
    auto* move = new QVariantAnimation(this);
    shieldMove_ = move;
    QEasingCurve settle(QEasingCurve::BezierSpline);
    settle.addCubicBezierSegment(QPointF(0.22, 1), QPointF(0.36, 1), QPointF(1, 1));
    move->setEasingCurve(settle);
    move->setDuration(700);
    move->setStartValue(shieldProgress_);
    move->setEndValue(target);
    connect(move, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        shieldProgress_ = value.toDouble();
        placeParts();
        update();
    });
    connect(move, &QVariantAnimation::finished, this, [this, target] {
        shieldProgress_ = target;
        shieldText_->setVisible(shield_);
        placeParts();
        update();
    });
    move->start(QAbstractAnimation::DeleteWhenStopped);
}

void OnboardingStage::placeParts() {
    const qreal w = width();
    const qreal h = height();
    const int textWidth = static_cast<int>(std::min<qreal>(520, std::max<qreal>(0, w - 40)));
    const int textHeight = shieldText_->hasHeightForWidth() ? shieldText_->heightForWidth(textWidth)
                                                            : shieldText_->sizeHint().height();
    const qreal drop = (1 - shieldProgress_) * 24;
    // Centred at 77 % of the height, but never past the bottom edge: with
    // the lock choice and its note (and Arabic's taller lines) the texts
    // can be taller than the room below that point. The laptop rises by as
    // much, up to 40 points, so the two don't meet.
    const qreal centred = 0.77 * h - textHeight / 2.0;
    const qreal top = std::max<qreal>(0, std::min(centred, h - 16 - textHeight));
    lift_ = std::min<qreal>(40, centred - top);
    shieldText_->setGeometry(QRectF(w / 2 - textWidth / 2.0, top + drop, textWidth, textHeight).toRect());
    shieldText_->setFade(shieldProgress_);
    const int corner = 28 + playAgain_->width();
    playAgain_->move(isRightToLeft() ? 28 : width() - corner, height() - corner);
}

void OnboardingStage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeParts();
}

void OnboardingStage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    placeParts();
    play();
}

void OnboardingStage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    stop();
}

void OnboardingStage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintFrame(painter, nullptr);
}

std::vector<DrawnText> OnboardingStage::drawnTexts() const {
    // The frame painted once more, aside, noting where each text goes.
    const qreal ratio = devicePixelRatioF();
    QImage aside((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    aside.setDevicePixelRatio(ratio);
    aside.fill(Qt::transparent);
    QPainter painter(&aside);
    painter.setLayoutDirection(layoutDirection());
    std::vector<DrawnText> texts;
    paintFrame(painter, &texts);
    return texts;
}

void OnboardingStage::paintFrame(QPainter& painter, std::vector<DrawnText>* texts) const {
    painter.setRenderHint(QPainter::Antialiasing);
    const OnboardingDemoScript::State state = script_.state(filmTime());
    const qreal e = shieldProgress_;
    const LaptopProjection projection(laptopWidth(size()), bezel);
    const QPointF centre(0.5 * width(), (0.47 + (0.29 - 0.47) * e) * height() - lift_ * e);
    const qreal scale = state.scale + (0.5 - state.scale) * e;

    OnboardingDemoScreen::Content content;
    content.state = state;
    content.pulls = answers_.activePulls;
    content.site = script_.site;
    content.sitePull = answers_.firstDemoPull;
    if (answers_.answers.audience == OnboardingAudience::me) {
        const std::string_view reason = trimmedWhitespace(answers_.answers.reason);
        content.reason = QString::fromUtf8(reason.data(), static_cast<qsizetype>(reason.size()));
        content.goals.assign(answers_.answers.goals.begin(), answers_.answers.goals.end());
    }

    painter.save();
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.setOpacity(state.appear);
    painter.translate(-projection.lidWidth() / 2, -projection.lidHeight() / 2);
    OnboardingLaptop::paint(painter, projection, {state.lid, state.elevation, state.light},
                            [&content, texts](QPainter& screen, const QRectF& display) {
                                OnboardingDemoScreen::paint(screen, display.size(), content, texts);
                            });
    painter.restore();

    const double caption = state.caption * (1 - e);
    if (caption > 0) {
        const QFont font = systemFont(16, QFont::Medium);
        const qreal bottom = centre.y() + projection.lidHeight() / 2 + 96;
        painter.setOpacity(caption);
        painter.setFont(font);
        painter.setPen(color(PaletteColor::ink, 0.85));
        const qreal lineHeight = QFontMetricsF(font).height();
        const QRectF line(0, bottom - lineHeight, width(), lineHeight);
        const QString words = onboardingText("Closed in about a second.");
        painter.drawText(line, Qt::AlignHCenter | Qt::AlignBottom, words);
        if (texts != nullptr) {
            texts->push_back({words, font, line, 1});
        }
    }
}

} // namespace halvenmoor
